// The preview picture of a Pigmora document, read by the same header rules as the
// thumbnail extension: a 1024-byte header block starting with the magic "VTN", the
// preview's length in it, and the JPEG preview right behind the block.
#pragma once

#include <QImage>

#include <string>

struct DocumentPreview {
    QImage image;
    // "fopen" (no readable header), "fread" (preview cut short) or "decode"; empty on success.
    std::string failedStep;
};

DocumentPreview readDocumentPreview(const std::string& path);
