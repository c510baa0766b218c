/*
 * Filters every key press of the application and holds back printable keys aimed at any focused
 * field of the screen other than the code field. Keys that follow each other within BurstGapMs
 * form a burst. An Enter that ends a burst of at least ShortestCode characters becomes scanned().
 * A pause, a non-printable key or a change of field replays the held keys to their field through
 * release().
 */
#include "counter/ScannerInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace
{
bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
           || key == Qt::Key_AltGr;
}
} // namespace

ScannerInput::ScannerInput(QWidget* screen, QLineEdit* codeField)
    : QObject(screen)
    , m_screen(screen)
    , m_codeField(codeField)
{
    m_releaseTimer.setSingleShot(true);
    // At 40 ms the timer fires only after a gap too long for a burst, which hands keys typed by
    // hand back to their field.
    m_releaseTimer.setInterval(BurstGapMs + 10);
    connect(&m_releaseTimer, &QTimer::timeout, this, &ScannerInput::release);
    qApp->installEventFilter(this);
}

ScannerInput::~ScannerInput()
{
    qApp->removeEventFilter(this);
}

bool ScannerInput::eventFilter(QObject* watched, QEvent* event)
{
    // Keys replayed by release() come through this filter again; m_releasing lets them pass
    // instead of being held a second time.
    if (m_releasing || event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget == m_codeField || widget->window() != m_screen || !widget->hasFocus()) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (isModifierKey(key->key())) {
        return false; // a scanner presses Shift for capitals
    }
    // For example, keys at 0, 5 and 12 ms hold "123", and an Enter at 20 ms emits scanned("123").
    const bool inBurst = !m_held.empty() && m_sinceLast.elapsed() <= BurstGapMs;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && inBurst && m_text.size() >= ShortestCode) {
        m_releaseTimer.stop();
        const QString code = m_text;
        m_held.clear();
        m_text.clear();
        emit scanned(code);
        return true;
    }
    const bool printable = !key->text().isEmpty() && key->text().at(0).isPrint()
                           && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!printable) {
        release();
        return false;
    }
    // The earlier keys go first, to their own field, so a new burst never mixes with them.
    if (!m_held.empty() && (!inBurst || widget != m_target)) {
        release();
    }
    m_target = widget;
    m_held.push_back(std::make_unique<QKeyEvent>(
        QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), ushort(key->count())));
    m_text += key->text();
    m_sinceLast.start();
    m_releaseTimer.start();
    return true;
}

void ScannerInput::release()
{
    m_releaseTimer.stop();
    std::vector<std::unique_ptr<QKeyEvent>> held = std::move(m_held);
    m_held.clear();
    m_text.clear();
    // m_target is a QPointer, so when the field has been deleted the held keys are simply dropped.
    if (!m_target) {
        return;
    }
    m_releasing = true;
    for (const auto& key : held) {
        QApplication::sendEvent(m_target, key.get());
    }
    m_releasing = false;
}
