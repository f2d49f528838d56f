/*
 * Loads the JPEG preview that sits straight after a document's header block, and names the step
 * that failed when there is none to show.
 */
#include <CorvelQt/DocumentPreview.h>

#include "VtzHeader.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <optional>

namespace {

constexpr qint64 kHeaderBlockSize = static_cast<qint64>(vtz::kHeaderBlockSize);

// The preview's length from a whole, valid header block.
std::optional<std::uint32_t> previewLength(const QByteArray& block) {
    if (block.size() != kHeaderBlockSize) {
        return std::nullopt;
    }
    const auto header = vtz::readHeaderBlock(reinterpret_cast<const unsigned char*>(block.constData()));
    return header ? std::optional<std::uint32_t>(header->previewLength) : std::nullopt;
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
    const std::optional<std::uint32_t> length = previewLength(block);
    // An unopenable file, a short or invalid header and a preview length of zero all report the
    // same step, "fopen".
    if (!length || *length == 0) {
        preview.failedStep = "fopen";
        return preview;
    }
    // A length the file cannot hold is never allocated.
    if (file.size() - kHeaderBlockSize < static_cast<qint64>(*length)) {
        preview.failedStep = "fread";
        return preview;
    }
    // The header read left the file position just past the block, at the preview's first byte, so
    // these two reads must stay in this order with no seek between them.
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
