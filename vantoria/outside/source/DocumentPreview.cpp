#include <CorvelQt/DocumentPreview.h>

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <optional>

namespace {

constexpr qint64 kHeaderBlockSize = 1024;

// Little-endian fields of the header block; any field running past the block spoils it.
class HeaderCursor {
public:
    explicit HeaderCursor(const QByteArray& block) : m_block(block) {}

    std::optional<QByteArray> string() {
        const qsizetype end = m_block.indexOf('\0', m_position);
        if (end < 0) {
            return std::nullopt;
        }
        QByteArray text = m_block.mid(m_position, end - m_position);
        m_position = end + 1;
        return text;
    }
    std::optional<std::uint32_t> integer(int bytes) {
        if (m_position + bytes > m_block.size()) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_block[m_position + i])) << (8 * i);
        }
        m_position += bytes;
        return value;
    }

private:
    const QByteArray& m_block;
    qsizetype m_position = 0;
};

// The preview's length from a valid header; nothing for a bad magic or a field that does not fit.
std::optional<std::uint32_t> previewLength(const QByteArray& block) {
    HeaderCursor cursor(block);
    const auto magic = cursor.string();
    if (!magic || !magic->startsWith("VTN")) {
        return std::nullopt;
    }
    const auto version = cursor.integer(2);
    if (!version || !cursor.string() || !cursor.integer(2) || !cursor.integer(2)) {
        return std::nullopt;
    }
    const auto length = cursor.integer(4);
    if (!length || (*version >= 2 && !cursor.integer(4)) || !cursor.integer(4) ||
        (*version >= 3 && !cursor.integer(4))) {
        return std::nullopt;
    }
    return length;
}

}  // namespace

DocumentPreview readDocumentPreview(const std::string& path) {
    DocumentPreview preview;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        preview.failedStep = "fopen";
        return preview;
    }
    const QByteArray block = file.read(kHeaderBlockSize);
    const std::optional<std::uint32_t> length = block.size() == kHeaderBlockSize ? previewLength(block) : std::nullopt;
    if (!length || *length == 0) {
        preview.failedStep = "fopen";
        return preview;
    }
    // A length the file cannot hold is never allocated.
    if (file.size() - kHeaderBlockSize < static_cast<qint64>(*length)) {
        preview.failedStep = "fread";
        return preview;
    }
    const QByteArray jpeg = file.read(*length);
    if (jpeg.size() != static_cast<qsizetype>(*length)) {
        preview.failedStep = "fread";
        return preview;
    }
    if (!preview.image.loadFromData(jpeg, "JPG")) {
        preview.failedStep = "decode";
    }
    return preview;
}
