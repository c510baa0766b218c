#include "config/GbkText.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <vector>

namespace GbkText
{
QByteArray encode(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

struct Encoder::Converter {
    QStringEncoder encoder{"GB18030"};
};

Encoder::Encoder()
    : m_converter(new Converter)
{
}

Encoder::~Encoder()
{
    delete m_converter;
}

void Encoder::append(const QString& text, QByteArray* out)
{
    const ushort* chars = text.utf16();
    const qsizetype size = text.size();
    qsizetype ascii = 0;
    while (ascii < size && chars[ascii] < 0x80) {
        ++ascii;
    }
    const qsizetype start = out->size();
    out->resize(start + ascii);
    char* bytes = out->data() + start;
    for (qsizetype i = 0; i < ascii; ++i) {
        bytes[i] = char(chars[i]);
    }
    if (ascii < size) {
        out->append(m_converter->encoder.encode(QStringView(text).mid(ascii)));
    }
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes);
}

void sortForList(QStringList* texts)
{
    struct Keyed {
        QByteArray folded;
        QByteArray bytes;
        QString text;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(texts->size()));
    for (const QString& text : std::as_const(*texts)) {
        const QByteArray bytes = encode(text);
        QByteArray folded = bytes;
        // Only single-byte ASCII letters are folded; a GBK trail byte in A-Z belongs to its character.
        for (qsizetype i = 0; i < folded.size(); ++i) {
            const auto byte = static_cast<unsigned char>(folded.at(i));
            if (byte >= 0x80) {
                ++i; // a two- or four-byte character: its next byte is never ASCII text
                if (i + 2 < folded.size() && static_cast<unsigned char>(folded.at(i)) >= 0x30
                    && static_cast<unsigned char>(folded.at(i)) <= 0x39) {
                    i += 2; // GB18030 four-byte form
                }
            } else if (byte >= 'A' && byte <= 'Z') {
                folded[i] = char(byte + ('a' - 'A'));
            }
        }
        keyed.push_back({std::move(folded), bytes, text});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.folded != b.folded ? a.folded < b.folded : a.bytes < b.bytes;
    });
    texts->clear();
    for (Keyed& entry : keyed) {
        texts->append(std::move(entry.text));
    }
}

QList<QByteArray> splitLines(const QByteArray& content)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0) {
            lines.append(content.mid(start));
            break;
        }
        qsizetype lineEnd = end;
        if (lineEnd > start && content.at(lineEnd - 1) == '\r') {
            --lineEnd;
        }
        lines.append(content.mid(start, lineEnd - start));
        start = end + 1;
    }
    return lines;
}

QByteArray joinLines(const QList<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

bool readLineFile(const QString& path, QList<QByteArray>* lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    *lines = splitLines(file.readAll());
    return true;
}

bool readFirstLine(const QString& path, qsizetype maxBytes, QByteArray* line)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QList<QByteArray> lines = splitLines(file.readLine(maxBytes + 2));
    *line = lines.isEmpty() ? QByteArray() : lines.first().left(maxBytes);
    return true;
}

bool writeLineFile(const QString& path, const QList<QByteArray>& lines, QString* error)
{
    // Written to a temporary file and renamed over the old one only when every byte reached the disk,
    // so neither a crash nor a full disk ever leaves a short or empty file behind.
    QSaveFile file(path);
    const QByteArray content = joinLines(lines);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        written = file.write(content) == content.size() && file.flush() && file.error() == QFileDevice::NoError;
        if (!written) {
            file.cancelWriting();
        }
    }
    if (written && file.commit()) {
        return true;
    }
    if (error) {
        *error = QStringLiteral("无法保存文件“%1”，文件保持原样。\n磁盘可能已满，或没有写入权限。\n\n详细信息：%2")
                     .arg(path, file.errorString());
    }
    return false;
}
} // namespace GbkText
