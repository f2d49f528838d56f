/*
 * Implements fonts and single lines of text with fontconfig for finding faces and cairo for
 * measuring and drawing them. A font name is resolved to a cairo face through a shared cache, and
 * a font adds size, options and metrics to it. A line turns its string into positioned glyphs
 * once, when created, and drawing later replays them at the context's text position with the same
 * face, size and options. The last function lists the places where font configuration, fonts and
 * caches are looked for.
 */
#include "Objects.h"

#include <CoreText/CoreText.h>
#include <CorvelGraphics/FontFolders.h>

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace corvel::graphics;

// Owns one reference to each of its three cairo objects. createFont fills them in together, so a
// finished font has none of them missing.
struct __CTFont : Object {
    static constexpr TypeID kType = TypeID::Font;
    __CTFont() : Object(kType, destroyAs<__CTFont>) {}
    ~__CTFont() {
        cairo_scaled_font_destroy(scaled);
        cairo_font_options_destroy(options);
        cairo_font_face_destroy(face);
    }

    // Shared with the cache and with other fonts of the same name; only this font's reference is
    // dropped on destruction.
    cairo_font_face_t* face = nullptr;
    // Kept so that CTLineDraw uses the settings the glyphs were measured with.
    cairo_font_options_t* options = nullptr;
    // At the font's size with an identity device matrix: the layout metrics.
    cairo_scaled_font_t* scaled = nullptr;
    double size = 0;
    double ascent = 0;
    double descent = 0;
    // Extra space between lines beyond ascent and descent, never negative.
    double leading = 0;
};

// The laid-out text, independent of the string it came from. The font may be null when none could
// be made; glyphs is then empty, which is what CTLineDraw relies on.
struct __CTLine : Object {
    static constexpr TypeID kType = TypeID::Line;
    __CTLine() : Object(kType, destroyAs<__CTLine>) {}
    ~__CTLine() {
        if (font != nullptr) {
            font->release();
        }
    }

    __CTFont* font = nullptr;
    // Opaque black unless the string's attributes give a colour.
    double color[4] = {0, 0, 0, 1};
    // Positions relative to the baseline origin, y down as cairo lays them out.
    std::vector<cairo_glyph_t> glyphs;
    // Advance of the whole line, so trailing spaces count although they leave no ink.
    double width = 0;
};

namespace {

constinit __CFString fontAttributeName("CTFont");
constinit __CFString foregroundColorAttributeName("CTForegroundColor");

// Replaces a size that is not usable and sets the size of lines without a font attribute.
constexpr double kDefaultFontSize = 12;

// A plain substring search: both arguments must already be lower case, and a short word also
// matches inside a longer one.
bool containsWord(const std::string& lowerStyle, const char* word) {
    return lowerStyle.find(word) != std::string::npos;
}

// Weight, slant and width spelled in the style part of a PostScript name
// ("Helvetica-BoldOblique", "Arial-BoldItalicMT").
void addStyle(FcPattern* pattern, std::string style) {
    // tolower is undefined for negative values, so the characters pass through unsigned char.
    std::transform(style.begin(), style.end(), style.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    int weight = FC_WEIGHT_REGULAR;
    // The order of these tests matters, as the first hit wins: "semibold" contains "bold" and
    // "extralight" contains "light", so the longer words must come first. "BoldOblique" reaches
    // the plain bold test and then gets the oblique slant below.
    if (containsWord(style, "black") || containsWord(style, "heavy")) {
        weight = FC_WEIGHT_BLACK;
    } else if (containsWord(style, "extrabold") || containsWord(style, "ultrabold")) {
        weight = FC_WEIGHT_EXTRABOLD;
    } else if (containsWord(style, "semibold") || containsWord(style, "demi")) {
        weight = FC_WEIGHT_DEMIBOLD;
    } else if (containsWord(style, "bold")) {
        weight = FC_WEIGHT_BOLD;
    } else if (containsWord(style, "medium")) {
        weight = FC_WEIGHT_MEDIUM;
    } else if (containsWord(style, "extralight") || containsWord(style, "ultralight")) {
        weight = FC_WEIGHT_EXTRALIGHT;
    } else if (containsWord(style, "light")) {
        weight = FC_WEIGHT_LIGHT;
    } else if (containsWord(style, "thin")) {
        weight = FC_WEIGHT_THIN;
    }
    // Added even for an empty style, so a bare family name asks for the regular weight.
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    if (containsWord(style, "italic")) {
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
    } else if (containsWord(style, "oblique")) {
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_OBLIQUE);
    }
    if (containsWord(style, "condensed") || containsWord(style, "narrow")) {
        FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_CONDENSED);
    }
}

// PostScript family parts drop spaces and often carry a vendor suffix
// ("TimesNewRomanPSMT"); the configuration's aliases know the spaced family name.
std::vector<std::string> familyCandidates(std::string family) {
    // The longest suffix is tried first and one at most is removed: testing "MT" first would leave
    // "TimesNewRomanPS". The size check keeps a name that consists of nothing but a suffix from
    // becoming empty.
    for (const char* suffix : {"PSMT", "MT", "PS"}) {
        const std::size_t n = std::char_traits<char>::length(suffix);
        if (family.size() > n && family.compare(family.size() - n, n, suffix) == 0) {
            family.resize(family.size() - n);
            break;
        }
    }
    std::string spaced;
    for (std::size_t i = 0; i < family.size(); ++i) {
        // A space goes in where a capital follows a small letter, so "TimesNewRoman" becomes
        // "Times New Roman". Runs of capitals stay together.
        if (i > 0 && std::isupper(static_cast<unsigned char>(family[i])) &&
            std::islower(static_cast<unsigned char>(family[i - 1]))) {
            spaced += ' ';
        }
        spaced += family[i];
    }
    std::vector<std::string> candidates{spaced};
    // The spaced form is preferred; the joined one follows only if it differs, so "Helvetica"
    // gives a single candidate.
    if (spaced != family) {
        candidates.push_back(family);
    }
    return candidates;
}

// Looks for an installed font with exactly this PostScript name. Returns a pattern the caller must
// destroy, or null so that the caller can fall back to configuredMatch.
FcPattern* exactPostScriptMatch(const std::string& name) {
    FcPattern* query = FcPatternCreate();
    FcPatternAddString(query, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, query, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(query);
    FcPattern* found = nullptr;
    if (fonts != nullptr && fonts->nfont > 0) {
        // The set owns its patterns and is destroyed below, so the match must be copied out first.
        // If several fonts share the name, the first one listed is taken.
        found = FcPatternDuplicate(fonts->fonts[0]);
    }
    if (fonts != nullptr) {
        FcFontSetDestroy(fonts);
    }
    return found;
}

// Asks fontconfig for the nearest font by family and style, split at the first dash:
// "Arial-BoldItalicMT" gives the family "Arial" and the style "BoldItalicMT". The match need not
// bear the requested name. The caller owns the result.
FcPattern* configuredMatch(const std::string& name) {
    const std::size_t dash = name.find('-');
    FcPattern* query = FcPatternCreate();
    for (const std::string& family : familyCandidates(name.substr(0, dash))) {
        // Repeated values keep their order, so earlier family candidates carry more weight in the
        // match.
        FcPatternAddString(query, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    addStyle(query, dash == std::string::npos ? std::string() : name.substr(dash + 1));
    // FcFontMatch expects both substitutions to have run on the query; the first applies the
    // configuration's aliases, the second fills in the properties still unset.
    FcConfigSubstitute(nullptr, query, FcMatchPattern);
    FcDefaultSubstitute(query);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, query, &result);
    FcPatternDestroy(query);
    FcChar8* file = nullptr;
    // A pattern without a file cannot be loaded as a face, so it counts as no match. The string
    // read here belongs to the pattern and is not freed.
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
        FcPatternDestroy(match);
        match = nullptr;
    }
    return match;
}

// Faces are resolved once per name and shared: the fontconfig match is the slow part, and
// cairo font faces may be used from any thread. The cache is never destroyed so that
// faces stay valid while other threads still draw during exit.
cairo_font_face_t* faceForName(const std::string& name) {
    static std::mutex mutex;
    static auto* cache = new std::map<std::string, cairo_font_face_t*>;
    // Held during the lookup as well, so threads asking for the same new name resolve it once and
    // the second finds the entry.
    std::lock_guard<std::mutex> lock(mutex);
    if (const auto found = cache->find(name); found != cache->end()) {
        // The caller gets a reference of its own to destroy. A null entry records a name that
        // failed before, which avoids repeating the slow search.
        return found->second ? cairo_font_face_reference(found->second) : nullptr;
    }
    FcPattern* pattern = exactPostScriptMatch(name);
    if (pattern == nullptr) {
        pattern = configuredMatch(name);
    }
    cairo_font_face_t* face = nullptr;
    if (pattern != nullptr) {
        face = cairo_ft_font_face_create_for_pattern(pattern);
        FcPatternDestroy(pattern);
        // cairo returns an object in an error state rather than null, so it is turned into null
        // here before it can enter the cache.
        if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(face);
            face = nullptr;
        }
    }
    (*cache)[name] = face;
    // The reference from creation stays with the cache; this adds one for the caller.
    return face ? cairo_font_face_reference(face) : nullptr;
}

// Builds a font with its metrics, or returns null if there is no face or cairo cannot scale it.
// The size must be positive and finite, which both callers see to. The caller receives the first
// reference.
__CTFont* createFont(const std::string& name, double size) {
    cairo_font_face_t* face = faceForName(name);
    if (face == nullptr) {
        return nullptr;
    }
    // Unhinted metrics keep advances proportional to the size, so a line laid out once
    // draws the same under any device scale.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_matrix_t fontMatrix;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&fontMatrix, size, size);
    cairo_matrix_init_identity(&identity);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &fontMatrix, &identity, options);
    // Nothing has been handed to a font object yet, so the three cairo objects must be released by
    // hand.
    if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(scaled);
        cairo_font_options_destroy(options);
        cairo_font_face_destroy(face);
        return nullptr;
    }
    cairo_font_extents_t extents;
    cairo_scaled_font_extents(scaled, &extents);

    auto* font = new __CTFont;
    font->face = face;
    font->options = options;
    font->scaled = scaled;
    font->size = size;
    font->ascent = extents.ascent;
    font->descent = extents.descent;
    // A line height of 14 with ascent 11 and descent 2 leaves 1; with a height of 12 the
    // difference is -1 and becomes 0.
    font->leading = std::max(0.0, extents.height - extents.ascent - extents.descent);
    return font;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define CORVEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVEL_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(CORVEL_ADDRESS_SANITIZER)
// Loading fontconfig's default configuration leaves a block that nothing points to; only
// FcFini frees it, and a library cannot call that while other threads may still draw.
// Without this every sanitized program that draws text would fail its leak check.
extern "C" const char* __lsan_default_suppressions() {
    // Matches by library name, so leaks reported with this library in their allocation stack are
    // left out and others still fail the check.
    return "leak:libfontconfig.so\n";
}
#endif

extern "C" {

const CFStringRef kCTFontAttributeName = &fontAttributeName;
const CFStringRef kCTForegroundColorAttributeName = &foregroundColorAttributeName;

CTFontRef CTFontCreateWithName(CFStringRef name, CGFloat size, const void* matrix) {
    const __CFString* n = as<__CFString>(name);
    // A transformation matrix is refused rather than ignored, since text drawn without it would
    // look wrong with no sign of the cause.
    if (n == nullptr || n->length == 0 || matrix != nullptr) {
        return nullptr;
    }
    // The negated comparison also catches NaN, so zero, negative, NaN and infinite sizes become
    // 12.
    if (!(size > 0) || !std::isfinite(size)) {
        size = kDefaultFontSize;
    }
    return createFont(std::string(n->view()), size);
}

CGFloat CTFontGetSize(CTFontRef font) {
    // Gives the size in use, which is 12 if the requested one was replaced.
    const __CTFont* f = as<__CTFont>(font);
    return f != nullptr ? f->size : 0;
}

CGFloat CTFontGetAscent(CTFontRef font) {
    const __CTFont* f = as<__CTFont>(font);
    return f != nullptr ? f->ascent : 0;
}

CGFloat CTFontGetDescent(CTFontRef font) {
    const __CTFont* f = as<__CTFont>(font);
    return f != nullptr ? f->descent : 0;
}

// Lays out the whole string with one font and one colour. It returns a line even when no font is
// found or the text is empty; such a line has no glyphs, measures 0 and draws nothing.
CTLineRef CTLineCreateWithAttributedString(CFAttributedStringRef string) {
    const __CFAttributedString* attributed = as<__CFAttributedString>(string);
    if (attributed == nullptr) {
        return nullptr;
    }
    auto* line = new __CTLine;
    if (attributed->attributes != nullptr) {
        line->font = as<__CTFont>(CFDictionaryGetValue(attributed->attributes, kCTFontAttributeName));
        // The dictionary keeps its own reference, so the line takes another to outlive the string
        // and its attributes.
        if (line->font != nullptr) {
            line->font->retain();
        }
        if (const CGColor* color =
                as<CGColor>(CFDictionaryGetValue(attributed->attributes, kCTForegroundColorAttributeName))) {
            std::copy(std::begin(color->rgba), std::end(color->rgba), line->color);
        }
    }
    if (line->font == nullptr) {
        // createFont already hands over a reference, so no retain is needed here, unlike for a
        // font taken from the attributes.
        line->font = createFont("Helvetica", kDefaultFontSize);
    }
    const std::string_view text = attributed->string->view();
    if (line->font == nullptr || text.empty()) {
        return line;
    }

    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    // The text is read as UTF-8. Because glyphs starts out null, cairo allocates the array, which
    // has to go back through cairo_glyph_free after the copy.
    const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
        line->font->scaled, 0, 0, text.data(), static_cast<int>(text.size()), &glyphs, &count, nullptr, nullptr,
        nullptr);
    if (status == CAIRO_STATUS_SUCCESS && count > 0) {
        line->glyphs.assign(glyphs, glyphs + count);
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(line->font->scaled, glyphs, count, &extents);
        // The advance is the distance to where following text would start, not the width of the
        // ink.
        line->width = extents.x_advance;
    }
    cairo_glyph_free(glyphs);
    return line;
}

// The result is the line's width. Output pointers may be null; those given are always written,
// with 0 when there is no line or no font, so callers never read stale values.
double CTLineGetTypographicBounds(CTLineRef line, CGFloat* ascent, CGFloat* descent, CGFloat* leading) {
    const __CTLine* l = as<__CTLine>(line);
    const __CTFont* font = l != nullptr ? l->font : nullptr;
    if (ascent != nullptr) {
        *ascent = font != nullptr ? font->ascent : 0;
    }
    if (descent != nullptr) {
        *descent = font != nullptr ? font->descent : 0;
    }
    if (leading != nullptr) {
        *leading = font != nullptr ? font->leading : 0;
    }
    return l != nullptr ? l->width : 0;
}

void CTLineDraw(CTLineRef line, CGContextRef context) {
    const __CTLine* l = as<__CTLine>(line);
    CGContext* c = as<CGContext>(context);
    // Glyphs exist only if the line has a font, so this check also covers the uses of l->font
    // below.
    if (l == nullptr || c == nullptr || l->glyphs.empty()) {
        return;
    }
    cairo_t* cr = c->cairo;
    cairo_save(cr);
    // Glyph outlines are y-down; turning the y axis back at the baseline origin keeps
    // them upright in the y-up context.
    cairo_translate(cr, c->state.textPosition.x, c->state.textPosition.y);
    cairo_scale(cr, 1, -1);
    // Face, size and options are the ones used for layout, so the stored positions fit the glyphs
    // drawn here.
    cairo_set_font_face(cr, l->font->face);
    cairo_set_font_size(cr, l->font->size);
    cairo_set_font_options(cr, l->font->options);
    // The colour comes from the line, not from the context's fill colour.
    cairo_set_source_rgba(cr, l->color[0], l->color[1], l->color[2], l->color[3]);
    cairo_show_glyphs(cr, l->glyphs.data(), static_cast<int>(l->glyphs.size()));
    // Returns cairo to the state before the call. The text position is not advanced, so drawing a
    // second line without moving it would overlap the first.
    cairo_restore(cr);
}

}  // extern "C"

namespace corvel::graphics {

// The configuration's own defaults on this system: the system-wide configuration and the
// files its folder links to, the font folders and caches it names, and the per-user ones under
// the XDG base folders (or their defaults under the home folder) and the older dot-folders.
std::vector<std::string> fontFolders() {
    // The list is built without looking at the disk: entries may not exist, may repeat, and may
    // name files as well as folders.
    std::vector<std::string> folders = {"/etc/fonts", "/usr/share/fontconfig", "/usr/share/fonts",
                                        "/usr/local/share/fonts", "/var/cache/fontconfig"};
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    // A configuration named in the environment replaces the system one.
    if (const std::string file = variable("FONTCONFIG_FILE"); !file.empty()) {
        folders.push_back(file);
    }
    // Takes a colon-separated list apart and skips empty entries: "/a::/b" adds "/a" and "/b". The
    // loop ends when the part after the last colon has been used up.
    for (std::string path = variable("FONTCONFIG_PATH"); !path.empty();) {
        const std::size_t colon = path.find(':');
        if (colon != 0) {
            folders.push_back(path.substr(0, colon));
        }
        path = colon == std::string::npos ? std::string() : path.substr(colon + 1);
    }
    const std::string home = variable("HOME");
    const auto xdg = [&](const char* name, const char* fallback, const char* leaf) {
        const std::string base = variable(name);
        // The XDG rules accept absolute paths only, so a relative value is treated like an unset
        // one. With XDG_CACHE_HOME unset and a home of "/home/user" the result is
        // "/home/user/.cache/fontconfig"; without a home nothing is added.
        if (!base.empty() && base[0] == '/') {
            folders.push_back(base + leaf);
        } else if (!home.empty()) {
            folders.push_back(home + fallback + leaf);
        }
    };
    xdg("XDG_CONFIG_HOME", "/.config", "/fontconfig");
    xdg("XDG_CACHE_HOME", "/.cache", "/fontconfig");
    xdg("XDG_DATA_HOME", "/.local/share", "/fonts");
    if (!home.empty()) {
        for (const char* leaf : {"/.fonts", "/.fonts.conf", "/.fonts.conf.d", "/.fontconfig"}) {
            folders.push_back(home + leaf);
        }
    }
    return folders;
}

}  // namespace corvel::graphics
