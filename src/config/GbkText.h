#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The one place where text meets the GBK files of the shop (set.ini, DatabaseSet.ini, the text export).
// GB18030 is written: it gives the same bytes as GBK for every GBK character and can still encode the
// rest (an emoji in a remark), so nothing is lost on the way out.
namespace GbkText
{
QByteArray encode(const QString& text);

// The same for many texts in a row (an export's lines): one converter for all of them, and ASCII text
// copied as it is.
class Encoder
{
public:
    Encoder();
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    void append(const QString& text, QByteArray* out);

private:
    struct Converter;
    Converter* m_converter;
};
QString decode(const QByteArray& bytes);

// Sorts texts the way the sorted lists of the program show them (user, product and contact lists): by
// their GBK bytes, so Chinese follows the GB2312 order users know, with ASCII letters compared without
// case ("admin" before "Boss"); texts equal but for case keep a fixed order. Keys are made once per text.
void sortForList(QStringList* texts);

// Splits file content into lines the way a text-mode reader does: a line ends at LF, and a CR
// right before that LF belongs to the line end. The last line needs no line end.
QList<QByteArray> splitLines(const QByteArray& content);

// Joins lines, each followed by CR LF.
QByteArray joinLines(const QList<QByteArray>& lines);

// Reads the file's lines as raw bytes; false when the file cannot be opened.
bool readLineFile(const QString& path, QList<QByteArray>* lines);
// Reads the first line only, at most `maxBytes` of it; false when the file cannot be opened.
bool readFirstLine(const QString& path, qsizetype maxBytes, QByteArray* line);
// Replaces the file with these lines. On any failure (full disk, no permission) the old file stays as
// it was, false is returned and *error (when given) says why in Chinese.
bool writeLineFile(const QString& path, const QList<QByteArray>& lines, QString* error = nullptr);
} // namespace GbkText
