// The tokenizer over the three documents of the common JSON yardstick, against the SAX
// reader of a widely used JSON library with a handler that does nothing, on the same bytes.
// "Tokens" scans every token to the end; "Values" also converts every number token to a
// double, as the peer's reader does; "NoCopy" leaves the tokenizer's copy of the text into its
// own buffer out of the timing (the peer reads the caller's bytes in place). The documents are read from the shared data folder
// (CORVEL_SHARED_DATA overrides where it is).
#include "CVB/TextInput.h"
#include "ratio.h"

#include <rapidjson/reader.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kDocuments = {"canada", "citm_catalog", "twitter"};

std::string dataFolder() {
    const char* overridden = std::getenv("CORVEL_SHARED_DATA");
    return overridden != nullptr ? overridden : CORVEL_SHARED_DATA_DIR;
}

const std::string& document(const std::string& name) {
    static std::vector<std::pair<std::string, std::string>> loaded;
    for (const auto& entry : loaded) {
        if (entry.first == name) {
            return entry.second;
        }
    }
    const std::string path = dataFolder() + "/json/" + name + ".json";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "text_bench: cannot read %s\n", path.c_str());
        std::exit(EXIT_FAILURE);
    }
    loaded.emplace_back(name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    return loaded.back().second;
}

// withCopy counts the tokenizer's copy of the text into its own buffer as part of the work.
void tokenize(benchmark::State& state, const std::string& name, bool values, bool withCopy) {
    const std::string& text = document(name);
    std::int64_t tokens = 0;
    double sum = 0;
    for (auto _ : state) {
        if (!withCopy) {
            state.PauseTiming();
        }
        CVB::TextInput input(CVB::TextInput::FROM_TEXT, text);
        if (!withCopy) {
            state.ResumeTiming();
        }
        CVB::Token token;
        for (input.read(token); token.type != CVB::Token::END; input.read(token)) {
            ++tokens;
            if (values && token.type == CVB::Token::NUMBER) {
                sum += token.number();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["tokens"] = static_cast<double>(tokens) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// fullPrecision asks the peer for correctly rounded numbers, as from_chars gives ours; by
// default it takes a faster path that may be off in the last bit.
void peerRead(benchmark::State& state, const std::string& name, bool fullPrecision) {
    const std::string& text = document(name);
    for (auto _ : state) {
        rapidjson::Reader reader;
        rapidjson::StringStream stream(text.c_str());
        rapidjson::BaseReaderHandler<> handler;
        const rapidjson::ParseResult result = fullPrecision
                                                  ? reader.Parse<rapidjson::kParseFullPrecisionFlag>(stream, handler)
                                                  : reader.Parse(stream, handler);
        if (result.IsError()) {
            state.SkipWithError("the peer rejected the document");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<bench::RatioPair> pairs;
    for (const std::string& name : kDocuments) {
        benchmark::RegisterBenchmark(("OursTokens/" + name).c_str(), tokenize, name, false, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("OursValues/" + name).c_str(), tokenize, name, true, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("OursValuesNoCopy/" + name).c_str(), tokenize, name, true, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PeerReader/" + name).c_str(), peerRead, name, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PeerReaderFullPrecision/" + name).c_str(), peerRead, name, true)
            ->Unit(benchmark::kMillisecond);
        pairs.push_back({"OursTokens/" + name, "PeerReader/" + name, "<= 3"});
        pairs.push_back({"OursValues/" + name, "PeerReader/" + name, "<= 3"});
        pairs.push_back({"OursValuesNoCopy/" + name, "PeerReader/" + name, "<= 3"});
        pairs.push_back({"OursValues/" + name, "PeerReaderFullPrecision/" + name, "<= 3"});
    }
    return bench::runWithRatios(argc, argv, pairs);
}
