// Text and Any: changes a settings file read into an Any and writes it back. Comments and the
// #include stay where they were; keys come out sorted, one per line.
#include <CVB/Any.h>
#include <CVB/Vector3.h>
#include <CVB/fileutils.h>

#include <cstdio>
#include <string>

int main() {
    CVB::Any settings = CVB::Any::fromFile("game.any");

    // The writable lookup changes a value in place or adds a key; a copy shares the contents until
    // one of them changes (copy-on-write), so the original stays as it was read.
    const CVB::Any original = settings;
    settings["volume"] = 0.5;
    settings["spawn"] = CVB::Vector3(2, 1.5f, -4);
    settings["fullscreen"] = true;
    settings["difficulty"] = "hard";
    settings["difficulty"].setComment("Added by write-settings");
    settings["players"].append("dune");

    std::printf("original volume %g, changed volume %g\n", original["volume"].number(), settings["volume"].number());

    // save() writes the text form; the included table is written as the #include, not copied.
    settings.save("game-saved.any");
    std::fputs(CVB::readWholeFile("game-saved.any").c_str(), stdout);

    // The saved file reads back to an equal value (comments and layout do not take part).
    std::printf("\nread back equal: %s\n", CVB::Any::fromFile("game-saved.any") == settings ? "yes" : "no");

    // The same value as JSON, with what JSON cannot hold (names, comments, includes) dropped.
    std::printf("%s\n", CVB::Any::parse("Point { x = 1; y = 2; tags = (\"a\", \"b\") }").unparseJSON(
                            CVB::TextOutput::Settings(), true).c_str());
    return 0;
}
