#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

class QKeyEvent;
class QLineEdit;
class QWidget;

// A keyboard-wedge scanner types a code and Enter, each key a few milliseconds after the last. While
// `screen` is open, such a burst aimed at any other of its fields is taken from that field and reported
// as a scan; keys typed by hand reach their field as typed (held back for a moment, to tell the two
// apart). The code field itself is the screen's own affair.
class ScannerInput : public QObject
{
    Q_OBJECT
public:
    // Keys further apart than this are a person's.
    static constexpr int BurstGapMs = 30;
    // A burst shorter than this is not a code.
    static constexpr int ShortestCode = 3;

    ScannerInput(QWidget* screen, QLineEdit* codeField);
    ~ScannerInput() override;

signals:
    void scanned(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The held keys go to the field they were aimed at, as if never held.
    void release();

    QWidget* m_screen;
    QLineEdit* m_codeField;
    QPointer<QWidget> m_target;
    std::vector<std::unique_ptr<QKeyEvent>> m_held;
    QString m_text;
    QElapsedTimer m_sinceLast;
    QTimer m_releaseTimer;
    bool m_releasing = false;
};
