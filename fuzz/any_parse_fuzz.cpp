// Parses arbitrary text as an Any, which must give what reading it through the tokenizer gives
// (the same value, positions and written form, or the same error). Whatever parses must
// unparse, in the value's own syntax and (coerced) as JSON, and parse back to an equal value;
// text that is JSON must come back, written strictly as JSON, as the same JSON document; the
// check traps otherwise. Include pragmas read from a fixture folder made at start-up and used
// as the working directory; an input that could name a file outside it (a path separator, "~"
// or "$") is left alone.
#include "CVB/Any.h"
#include "CVB/FileNotFound.h"
#include "CVB/TextInput.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "TestSupport/AnyReadings.h"
#include "TestSupport/JsonDocument.h"
#include "any_fuzz_support.h"

namespace {

bool namesOutsideFiles(const std::string& text) {
    return text.find("include") != std::string::npos && text.find_first_of("/\\~$") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = anyfuzz::enterIncludeFixture();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (namesOutsideFiles(text)) {
        return 0;
    }
    std::string where;
    anyfuzz::check(testsupport::sameAnyReadings(text, where));
    CVB::Any value;
    try {
        value = CVB::Any::parse(text);
    } catch (const CVB::ParseError&) {
        return 0;
    } catch (const CVB::FileNotFound&) {
        return 0;
    } catch (const std::string&) {
        // The tokenizer's unrecognised characters.
        return 0;
    }
    anyfuzz::checkRoundTrips(value);
    if (nlohmann::json::accept(text)) {
        std::string json;
        try {
            json = value.unparseJSON();
        } catch (const std::string&) {
            anyfuzz::check(false);
        }
        std::string where;
        anyfuzz::check(testsupport::sameJsonDocument(nlohmann::json::parse(text), nlohmann::json::parse(json), where));
    }
    return 0;
}
