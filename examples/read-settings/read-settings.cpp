// Text and Any: reads a settings file with comments and an #include into an Any, then takes its
// fields into a struct through AnyTableReader, which reports fields that nobody read.
#include <CVB/Any.h>
#include <CVB/AnyTableReader.h>
#include <CVB/Array.h>
#include <CVB/ParseError.h>
#include <CVB/Vector3.h>

#include <cstdio>
#include <string>

struct Settings {
    std::string title;
    int width = 0;
    int height = 0;
    bool fullscreen = true;
    float volume = 1.0f;
    CVB::Vector3 spawn;
    CVB::Array<std::string> players;
    CVB::Any keys;

    // A type reads itself from a table named after it; every key must be used.
    explicit Settings(const CVB::Any& any) {
        CVB::AnyTableReader reader("Settings", any);
        reader.get("title", title);
        reader.get("width", width);
        reader.get("height", height);
        reader.get("fullscreen", fullscreen);
        reader.get("volume", volume);
        reader.get("spawn", spawn);
        reader.get("players", players);
        reader.get("keys", keys);
        reader.verifyDone();
    }
};

int main() {
    // Relative names are resolved against the current directory; the include against the file
    // that holds it.
    const CVB::Any any = CVB::Any::fromFile("game.any");
    const Settings settings(any);

    std::printf("%s: %dx%d, %s, volume %.2f\n", settings.title.c_str(), settings.width, settings.height,
                settings.fullscreen ? "fullscreen" : "windowed", settings.volume);
    std::printf("spawn %s\n", settings.spawn.toString().c_str());
    for (const std::string& player : settings.players) {
        std::printf("player %s\n", player.c_str());
    }
    std::printf("jump = %s, fire = %s (from a %s table)\n", settings.keys["jump"].string().c_str(),
                settings.keys["fire"].string().c_str(), settings.keys.name().c_str());
    std::printf("width's comment: \"%s\" (line %d)\n", any["width"].comment().c_str(), any["width"].source().line);

    // A field nobody reads is an error with its place in the file, so a misspelt key never passes.
    try {
        const Settings misspelt(CVB::Any::parse("Settings { title = \"x\"; width = 1; height = 1; fullscreen = true;\n"
                                                "volume = 1; spawn = Vector3(0, 0, 0); players = (); keys = {};\n"
                                                "colour = 3 }"));
    } catch (const CVB::ParseError& e) {
        std::printf("error at line %d: %s\n", e.line, e.message.c_str());
    }
    return 0;
}
