// Any on the three documents of the common JSON yardstick, against the most used dynamic JSON
// value and a DOM built for speed: parsing the whole text (as JSON, and in Any's own syntax as
// Any writes it), writing it back as JSON and in Any's syntax, copying a parsed document and
// reading one field, and the peak memory of each parsed document.
// The documents are read from the shared data folder (CORVEL_SHARED_DATA overrides where it is).
#include "CVB/Any.h"
#include "ratio.h"

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Document {
    const char* name;
    // A key of the top-level object, read after each copy.
    const char* field;
};

const Document kDocuments[] = {{"canada", "type"}, {"citm_catalog", "areaNames"}, {"twitter", "search_metadata"}};

std::string dataFolder() {
    const char* overridden = std::getenv("CORVEL_SHARED_DATA");
    return overridden != nullptr ? overridden : CORVEL_SHARED_DATA_DIR;
}

std::string readDocument(const std::string& name) {
    const std::string path = dataFolder() + "/json/" + name + ".json";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "any_bench: cannot read %s\n", path.c_str());
        std::exit(EXIT_FAILURE);
    }
    // Read at its exact size, so that no larger block held the text on the way.
    in.seekg(0, std::ios::end);
    std::string text(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

const std::string& document(const std::string& name) {
    static std::vector<std::pair<std::string, std::string>> loaded;
    for (const auto& entry : loaded) {
        if (entry.first == name) {
            return entry.second;
        }
    }
    loaded.emplace_back(name, readDocument(name));
    return loaded.back().second;
}

void parseAny(benchmark::State& state, std::string name) {
    const std::string& text = document(name);
    for (auto _ : state) {
        CVB::Any value = CVB::Any::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The document as Any writes it in its own syntax (names, "=" and ";"), read back.
void parseAnySyntax(benchmark::State& state, std::string name) {
    const std::string text = CVB::Any::parse(document(name)).unparse();
    for (auto _ : state) {
        CVB::Any value = CVB::Any::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void parseNlohmann(benchmark::State& state, std::string name) {
    const std::string& text = document(name);
    for (auto _ : state) {
        nlohmann::json value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void parseRapid(benchmark::State& state, std::string name) {
    const std::string& text = document(name);
    for (auto _ : state) {
        rapidjson::Document value;
        value.Parse(text.c_str(), text.size());
        if (value.HasParseError()) {
            state.SkipWithError("the peer rejected the document");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void unparseAny(benchmark::State& state, std::string name, bool wrap) {
    const CVB::Any value = CVB::Any::parse(document(name));
    CVB::TextOutput::Settings settings;
    if (!wrap) {
        settings.wrapMode = CVB::TextOutput::Settings::NO_WRAP;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string json = value.unparseJSON(settings, true);
        bytes = json.size();
        benchmark::DoNotOptimize(json.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void unparseAnySyntax(benchmark::State& state, std::string name) {
    const CVB::Any value = CVB::Any::parse(document(name));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = value.unparse();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// The fast DOM's indented writer (four spaces per level), into a string of its own each time.
void prettyRapid(benchmark::State& state, std::string name) {
    rapidjson::Document value;
    value.Parse(document(name).c_str(), document(name).size());
    std::size_t bytes = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
        const std::string json(buffer.GetString(), buffer.GetSize());
        bytes = json.size();
        benchmark::DoNotOptimize(json.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void dumpNlohmann(benchmark::State& state, std::string name) {
    const nlohmann::json value = nlohmann::json::parse(document(name));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string json = value.dump();
        bytes = json.size();
        benchmark::DoNotOptimize(json.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// The peer laid out as the text form is, one entry per line indented by four spaces.
void dumpNlohmannIndented(benchmark::State& state, std::string name) {
    const nlohmann::json value = nlohmann::json::parse(document(name));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string json = value.dump(4);
        bytes = json.size();
        benchmark::DoNotOptimize(json.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void copyAny(benchmark::State& state, Document doc) {
    const CVB::Any value = CVB::Any::parse(document(doc.name));
    for (auto _ : state) {
        const CVB::Any copy = value;
        benchmark::DoNotOptimize(&copy[doc.field]);
    }
}

void copyNlohmann(benchmark::State& state, Document doc) {
    const nlohmann::json value = nlohmann::json::parse(document(doc.name));
    for (auto _ : state) {
        const nlohmann::json copy = value;
        benchmark::DoNotOptimize(&copy[doc.field]);
    }
}

// The resident set's size or its peak, in kB, from /proc/self/status.
long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, n, field) == 0) {
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
        }
    }
    return -1;
}

// How far the resident set rises above where it stood before parse ran, measured in a fresh
// child process that holds nothing else.
long peakGrowthKilobytes(const std::string& name, const std::function<void(const std::string&)>& parse) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const std::string text = readDocument(name);
        // The peak is reset to the current size where the kernel allows it.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKilobytes("VmRSS:");
        parse(text);
        const long growth = statusKilobytes("VmHWM:") - before;
        [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &growth, sizeof growth);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    long growth = -1;
    if (::read(pipeEnds[0], &growth, sizeof growth) != static_cast<ssize_t>(sizeof growth)) {
        growth = -1;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return growth;
}

void reportPeakMemory(const std::string& name) {
    const long ours = peakGrowthKilobytes(name, [](const std::string& text) {
        const CVB::Any value = CVB::Any::parse(text);
        benchmark::DoNotOptimize(&value);
    });
    const long peer = peakGrowthKilobytes(name, [](const std::string& text) {
        const nlohmann::json value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(&value);
    });
    const long rapid = peakGrowthKilobytes(name, [](const std::string& text) {
        rapidjson::Document value;
        value.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(&value);
    });
    std::printf("peak memory of the parsed %s.json: Any %ld kB, nlohmann::json %ld kB, RapidJSON DOM %ld kB\n",
                name.c_str(), ours, peer, rapid);
    if (ours > 0 && peer > 0) {
        const std::string label = "peak memory Any / nlohmann::json, " + name;
        std::printf("%-58s %10.3f  %s\n\n", label.c_str(), static_cast<double>(ours) / peer, "<= 2");
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Measured first, in children forked before the benchmarks have grown this process.
    for (const Document& doc : kDocuments) {
        reportPeakMemory(doc.name);
    }

    std::vector<bench::RatioPair> pairs;
    for (const Document& doc : kDocuments) {
        const std::string name = doc.name;
        benchmark::RegisterBenchmark(("Parse/Any/" + name).c_str(), parseAny, name)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Parse/nlohmann/" + name).c_str(), parseNlohmann, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Parse/RapidJSON/" + name).c_str(), parseRapid, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ParseAnySyntax/Any/" + name).c_str(), parseAnySyntax, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Unparse/Any/" + name).c_str(), unparseAnySyntax, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Pretty/RapidJSON/" + name).c_str(), prettyRapid, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("UnparseJSON/Any/" + name).c_str(), unparseAny, name, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("UnparseJSON/AnyNoWrap/" + name).c_str(), unparseAny, name, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Dump/nlohmann/" + name).c_str(), dumpNlohmann, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("DumpIndented/nlohmann/" + name).c_str(), dumpNlohmannIndented, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("CopyAndRead/Any/" + name).c_str(), copyAny, doc);
        benchmark::RegisterBenchmark(("CopyAndRead/nlohmann/" + name).c_str(), copyNlohmann, doc)
            ->Unit(benchmark::kMicrosecond);
        pairs.push_back({"Parse/Any/" + name, "Parse/nlohmann/" + name, "<= 1.0"});
        pairs.push_back({"Parse/Any/" + name, "Parse/RapidJSON/" + name, "<= 3 (aim 2)"});
        pairs.push_back({"ParseAnySyntax/Any/" + name, "Parse/RapidJSON/" + name, "<= 3 (aim 2)"});
        // Indented output, one entry per line, as the text form lays it out (canada's arrays of
        // numbers stay on one line in Any's layout, so the peer writes four times the bytes).
        pairs.push_back({"UnparseJSON/Any/" + name, "DumpIndented/nlohmann/" + name, "<= 1.0"});
        pairs.push_back({"UnparseJSON/AnyNoWrap/" + name, "DumpIndented/nlohmann/" + name, "<= 1.0"});
        pairs.push_back({"Unparse/Any/" + name, "DumpIndented/nlohmann/" + name, "<= 1.0"});
        pairs.push_back({"UnparseJSON/Any/" + name, "Pretty/RapidJSON/" + name, "<= 3"});
        pairs.push_back({"UnparseJSON/Any/" + name, "Dump/nlohmann/" + name, "(unindented peer)"});
        pairs.push_back({"CopyAndRead/Any/" + name, "CopyAndRead/nlohmann/" + name, "O(1) vs deep copy"});
    }
    return bench::runWithRatios(argc, argv, pairs);
}
