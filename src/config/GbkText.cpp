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
    // The bytes of each character of the Basic Multilingual Plane once it has been met: up to four
    // bytes and their count in the top byte; 0 = not yet known.
    std::vector<quint64> known = std::vector<quint64>(0x10000, 0);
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
    // Characters are looked up one by one: the converter is asked once per distinct character, which
    // keeps a large export from paying a conversion call per cell.
    const ushort* chars = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const ushort c = chars[i];
        if (c < 0x80) {
            out->append(char(c));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            // Beyond the plane: the rest goes through the converter as it is.
            out->append(m_converter->encoder.encode(QStringView(text).mid(i)));
            return;
        }
        quint64& entry = m_converter->known[c];
        if (entry == 0) {
            const QByteArray bytes
                = m_converter->encoder.encode(QStringView(reinterpret_cast<const QChar*>(&chars[i]), 1));
            quint64 packed = quint64(bytes.size()) << 56;
            for (qsizetype b = 0; b < bytes.size() && b < 4; ++b) {
                packed |= quint64(quint8(bytes.at(b))) << (8 * b);
            }
            entry = packed;
        }
        const int count = int(entry >> 56);
        for (int b = 0; b < count; ++b) {
            out->append(char((entry >> (8 * b)) & 0xFF));
        }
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
