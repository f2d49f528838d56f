// Reads arbitrary bytes as the binary form of an Any, in the byte order the first byte picks.
// Whatever reads must write back and read again to an equal value, and the bytes written must
// read back the same way; the checks trap otherwise.
#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/FileNotFound.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "any_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = anyfuzz::enterIncludeFixture();
    (void)ready;
    if (size < 1) {
        return 0;
    }
    const CVB::CVBEndian order = (data[0] & 1) != 0 ? CVB::ENDIAN_BIG : CVB::ENDIAN_LITTLE;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (rest.find("include") != std::string::npos && rest.find_first_of("/\\~$") != std::string::npos) {
        return 0;
    }
    CVB::Any value;
    try {
        CVB::BinaryInput in(data + 1, static_cast<std::int64_t>(size - 1), order);
        value.deserialize(in);
    } catch (const CVB::ParseError&) {
        return 0;
    } catch (const CVB::FileNotFound&) {
        return 0;
    } catch (const std::string&) {
        return 0;
    } catch (const char*) {
        return 0;
    }
    CVB::BinaryOutput out("<memory>", order);
    value.serialize(out);
    CVB::BinaryInput again(out.getCArray(), out.length(), order);
    CVB::Any back;
    back.deserialize(again);
    anyfuzz::check(anyfuzz::same(back, value));
    anyfuzz::checkRoundTrips(value);
    return 0;
}
