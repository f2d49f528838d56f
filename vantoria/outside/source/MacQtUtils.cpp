/*
 * Reads the application's build version out of its bundle's property list, by streaming through
 * the XML up to the wanted key.
 */
#include <CorvelQt/MacQtUtils.h>

#include "MacQtUtilsInternal.h"

#include "MacUtils.h"

#include <QFile>
#include <QXmlStreamReader>

namespace CorvelQt::_internal {

std::string plistString(const std::string& path, const std::string& key) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::string();
    }
    // A property list's top-level dictionary alternates <key> and value elements.
    QXmlStreamReader xml(&file);
    // Counts the open elements, so a key directly in the top-level dictionary is at 3 and anything
    // nested deeper is passed over.
    int depth = 0;
    bool keyMatched = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        ++depth;
        // plist > dict > key/value
        if (depth != 3) {
            continue;
        }
        const QStringView element = xml.name();
        if (element == u"key") {
            keyMatched = xml.readElementText() == QString::fromStdString(key);
            // readElementText has already consumed the closing tag, so the EndElement branch will
            // not see it.
            --depth;
        } else if (keyMatched) {
            if (element == u"string") {
                return xml.readElementText().toStdString();
            }
            // A matching key whose value is not a string counts as absent.
            return std::string();
        }
    }
    // Malformed XML also ends the loop and arrives here.
    return std::string();
}

}  // namespace CorvelQt::_internal

void MacQtUtils::buildVersion(std::string& version) {
    std::string bundle;
    MacUtils::getExecutablePath(bundle);
    version = CorvelQt::_internal::plistString(bundle + "/Contents/Info.plist", "CFBundleVersion");
}
