/*
 * Turns a colour look on disk into a small 3D table and draws it onto RGBA pictures. loadLook
 * first calls loadLookTable, which picks a route by file ending and JSON content: a cube file is
 * read as it stands, colour settings are baked through applyColourYuv422, and a programmable
 * filter is baked from a kernel in kKernels. The routes meet in one float layout, which loadLook
 * then packs into bytes. applyLookRgba draws from those bytes, so a Look must have been through a
 * successful loadLook first.
 */
#include "effects/fx_look.h"

#include "effects/fx_image_io.h"
#include "effects/fx_kernels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace zvfx {

namespace {

// Collects the size and the triples in locals and hands them over once the count fits, so a failed
// read leaves the look's size and table as they were.
bool loadCube(const std::string& path, Look& look, std::string* error) {
    std::ifstream in;
    if (isRegularFile(path))
        in.open(path);
    if (!in.is_open()) {
        if (error)
            *error = "cannot read the LUT";
        return false;
    }
    std::string line;
    int n = 0;
    std::vector<float> t;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream ls(line);
        // A line that starts with a letter is a keyword line. The size is kept and the rest, such
        // as TITLE or DOMAIN_MIN, are skipped, so their numbers do not land among the triples.
        if (std::isalpha((unsigned char)line[0])) {
            std::string key;
            ls >> key;
            if (key == "LUT_3D_SIZE")
                ls >> n;
            continue;
        }
        float r, g, b;
        // A line without three numbers adds nothing here; the missing values then show up in the
        // count check below.
        if (ls >> r >> g >> b) {
            t.push_back(r);
            t.push_back(g);
            t.push_back(b);
        }
    }
    // The range test on n comes first, so the product stays small and a negative n does not reach
    // the cast. A size of 17 needs 17 * 17 * 17 * 3 = 14739 floats. Without a size line n is still
    // 0 and fails here too.
    if (n < 2 || n > 256 || t.size() != (size_t)n * n * n * 3) {
        if (error)
            *error = "not a 3D LUT";
        return false;
    }
    look.n = n;
    look.table = std::move(t);
    return true;
}

// The colour page's mapping (see applyColourYuv422) baked into a 17^3 table.
void bakeColour(Look& look, const ColourParams& cp) {
    // 17 points per axis put the lattice about 16 levels apart; the interpolation in applyLookRgba
    // fills the gaps.
    const int n = 17;
    look.n = n;
    look.table.resize((size_t)n * n * n * 3);
    std::vector<uint8_t> px(n * 2), tmp;
    ColourParams p = cp;
    // Sharpening depends on neighbouring pixels and the vignette on the position, which a table
    // indexed by colour alone cannot hold.
    p.sharpen = p.vignette = 0;
    ColourScratch scratch;
    for (int bi = 0; bi < n; ++bi)
        for (int gi = 0; gi < n; ++gi)
            for (int ri = 0; ri < n; ++ri) {
                // Lattice indices become 0…255 levels, then BT.709 limited-range YUV. White (16,
                // 16, 16) gives Y = 16 + 219 = 235 and U = V = 128, because the U and V weights
                // sum to zero.
                const float R = ri * 255.f / (n - 1), G = gi * 255.f / (n - 1), B = bi * 255.f / (n - 1);
                const float Y = 16 + (0.2126f * R + 0.7152f * G + 0.0722f * B) * 219.f / 255.f;
                const float U = 128 + (-0.1146f * R - 0.3854f * G + 0.5f * B) * 224.f / 255.f;
                const float V = 128 + (0.5f * R - 0.4542f * G - 0.0458f * B) * 224.f / 255.f;
                // The smallest packed 4:2:2 picture: two pixels as Y U Y V sharing one U and V.
                // Both hold the same colour, so reading back the first is enough.
                uint8_t q[4] = {(uint8_t)std::lround(Y), (uint8_t)std::lround(U), (uint8_t)std::lround(Y),
                                (uint8_t)std::lround(V)};
                applyColourYuv422(q, 2, 1, p, scratch);
                // The inverse of the conversion above. The adjusted colour may lie outside the RGB
                // cube, hence the clamps below.
                const float y = (q[0] - 16) * 255.f / 219.f, u = (q[1] - 128) * 255.f / 224.f,
                            v = (q[3] - 128) * 255.f / 224.f;
                // Red runs fastest: ri 1, gi 2, bi 3 gives ((3 * 17 + 2) * 17 + 1) * 3 = 2706.
                float* o = &look.table[(((size_t)bi * n + gi) * n + ri) * 3];
                o[0] = std::clamp((y + 1.5748f * v) / 255.f, 0.f, 1.f);
                o[1] = std::clamp((y - 0.1873f * u - 0.4681f * v) / 255.f, 0.f, 1.f);
                o[2] = std::clamp((y + 1.8556f * u) / 255.f, 0.f, 1.f);
            }
}

using Rgb = void (*)(float& r, float& g, float& b);

// The weights sum to 1, so a grey keeps its value.
float luma(float r, float g, float b) {
    return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

struct Kernel {
    const char* name;
    Rgb f;
};

// Kernels change 0…1 values in place and may overshoot: sepia turns white into a red of 1.12,
// which bakeKernel clamps. Names must be lower case, because the wanted name is lowered before the
// comparison. The first entry is the fallback and has to stay the one kDefaultFilterKernel names.
const Kernel kKernels[] = {
    {"mono", [](float& r, float& g, float& b) { r = g = b = luma(r, g, b); }},
    {"sepia",
     [](float& r, float& g, float& b) {
         const float y = luma(r, g, b);
         r = y * 1.07f + 0.05f;
         g = y * 0.9f + 0.03f;
         b = y * 0.7f;
     }},
    {"invert",
     [](float& r, float& g, float& b) {
         r = 1 - r;
         g = 1 - g;
         b = 1 - b;
     }},
    {"warm",
     [](float& r, float& g, float& b) {
         r = r * 0.9f + 0.1f;
         b *= 0.8f;
     }},
    {"cool",
     [](float& r, float& g, float& b) {
         r *= 0.82f;
         b = b * 0.88f + 0.12f;
     }},
    {"vivid",
     [](float& r, float& g, float& b) {
         // Luma is taken before the channels change. Each channel then moves half as far again
         // from it: 0.8 with a luma of 0.6 becomes 0.9, while greys stay put.
         const float y = luma(r, g, b);
         r = y + (r - y) * 1.5f;
         g = y + (g - y) * 1.5f;
         b = y + (b - y) * 1.5f;
     }},
    {"fade",
     [](float& r, float& g, float& b) {
         // Squeezes the range: black rises to 0.12, 0.12, 0.14 and white drops to 0.90.
         r = 0.12f + r * 0.78f;
         g = 0.12f + g * 0.78f;
         b = 0.14f + b * 0.76f;
     }},
};

std::string lower(std::string v) {
    for (char& c : v)
        c = (char)std::tolower((unsigned char)c);
    return v;
}

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Cuts at the first dot, not the last, so "sepia.v2.frag" gives "sepia".
    const auto dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// An unreadable file gives an empty text, which shaderKernelName treats like a shader without a
// marker.
std::string readText(const std::string& path) {
    if (!isRegularFile(path))
        return {};
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The kernel a fragment shader's text names, else its file name.
std::string shaderKernelName(const std::string& path, const std::string& text) {
    const auto at = text.find("zv-filter:");
    if (at == std::string::npos)
        return baseName(path);
    // 10 is the length of the marker "zv-filter:".
    size_t s = at + 10;
    while (s < text.size() && (text[s] == ' ' || text[s] == '\t'))
        ++s;
    size_t e = s;
    while (e < text.size() && !std::isspace((unsigned char)text[e]) && text[e] != '*')
        ++e;
    return text.substr(s, e - s);
}

// Samples the named kernel at the 17^3 lattice points. An unknown name is not a failure: the look
// still gets a table, and the warning carries the name as it was written.
void bakeKernel(Look& look, const std::string& wanted, const std::string& path) {
    const std::string name = lower(wanted);
    const Kernel* kernel = nullptr;
    for (const Kernel& k : kKernels)
        if (name == k.name)
            kernel = &k;
    if (!kernel) {
        kernel = &kKernels[0];
        look.warning = "programmable filter '" + path + "': no CPU kernel '" + wanted + "'; using " +
                       kDefaultFilterKernel;
    }
    const int n = 17;
    look.n = n;
    look.table.resize((size_t)n * n * n * 3);
    for (int bi = 0; bi < n; ++bi)
        for (int gi = 0; gi < n; ++gi)
            for (int ri = 0; ri < n; ++ri) {
                float r = ri / float(n - 1), g = gi / float(n - 1), b = bi / float(n - 1);
                kernel->f(r, g, b);
                float* o = &look.table[(((size_t)bi * n + gi) * n + ri) * 3];
                o[0] = std::clamp(r, 0.f, 1.f);
                o[1] = std::clamp(g, 0.f, 1.f);
                o[2] = std::clamp(b, 0.f, 1.f);
            }
}

// Expects a JSON object, which the caller has checked. Either a type word, compared without regard
// to case, or a named shader file is enough.
bool isProgrammable(const nlohmann::json& j) {
    for (const char* key : {"type", "kind"})
        if (j.contains(key) && j[key].is_string()) {
            const std::string v = lower(j[key].get<std::string>());
            if (v == "fragment" || v == "shader" || v == "glsl" || v == "frag")
                return true;
        }
    for (const char* key : {"shader", "fragment"})
        if (j.contains(key) && j[key].is_string())
            return true;
    return false;
}

// A programmable filter's configuration: its kernel by name, else through the shader it names.
void loadProgrammable(const std::string& path, const nlohmann::json& j, Look& look) {
    // The order of the keys decides: the first one holding a string wins, even if no kernel has
    // that name.
    for (const char* key : {"kernel", "filter", "effect"})
        if (j.contains(key) && j[key].is_string())
            return bakeKernel(look, j[key].get<std::string>(), path);
    for (const char* key : {"shader", "fragment"})
        if (j.contains(key) && j[key].is_string()) {
            const std::string shader = j[key].get<std::string>();
            const auto slash = path.find_last_of('/');
            const std::string beside = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + shader;
            // The shader's text is read when its name is relative and has no "..". Otherwise the
            // text stays empty and the file name picks the kernel: "../warm.frag" gives "warm"
            // unread.
            const bool inside = shader.find("..") == std::string::npos && !shader.empty() && shader[0] != '/';
            return bakeKernel(look, shaderKernelName(shader, inside ? readText(beside) : std::string()), path);
        }
    // Neither a kernel nor a shader is named, so the empty name leads to the fallback and its
    // warning.
    bakeKernel(look, "", path);
}

} // namespace

const char* const kDefaultFilterKernel = "mono";

// Clears the look first, so nothing of an earlier one survives. On failure it may be partly
// filled, so callers must go by the return value.
bool loadLookTable(const std::string& path, Look& look, std::string* error) {
    look = Look{};
    const bool cube = path.size() > 5 && path.compare(path.size() - 5, 5, ".cube") == 0;
    if (cube)
        return loadCube(path, look, error);
    std::ifstream in;
    if (isRegularFile(path))
        in.open(path);
    if (!in.is_open()) {
        if (error)
            *error = "cannot read the look";
        return false;
    }
    const std::string text = readText(path);
    // The last argument turns exceptions off: broken text comes back as a discarded value, which
    // the branches below test for.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    const bool frag = path.size() > 5 && path.compare(path.size() - 5, 5, ".frag") == 0;
    if (frag && (j.is_discarded() || !j.is_object())) {
        // A GLSL fragment shader: drawn by the CPU kernel it names.
        bakeKernel(look, shaderKernelName(path, text), path);
        return true;
    }
    if (!j.is_discarded() && j.is_object() && isProgrammable(j)) {
        loadProgrammable(path, j, look);
        return true;
    }
    if (j.is_discarded() || !j.is_object()) {
        if (error)
            *error = "the look is not a JSON object";
        return false;
    }
    // A missing key or a value that is not a number gives the default. The contains test must come
    // first, because const operator[] may not be used on an absent key.
    auto num = [&](const char* k, double def) { return j.contains(k) && j[k].is_number() ? j[k].get<double>() : def; };
    look.intensity = (float)std::clamp(num("intensity", 1), 0.0, 1.0);
    look.vignette = (int)std::clamp(num("vignette", 0), 0.0, 100.0);
    if (j.contains("lut") && j["lut"].is_string()) {
        const auto slash = path.find_last_of('/');
        const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
        std::string lut = j["lut"].get<std::string>();
        if (lut.find("..") != std::string::npos || (!lut.empty() && lut[0] == '/')) {
            if (error)
                *error = "the LUT must lie beside the look";
            return false;
        }
        const float k = look.intensity;
        const int v = look.vignette;
        if (!loadCube(dir + lut, look, error))
            return false;
        look.intensity = k;
        look.vignette = v;
        return true;
    }
    // Reached when no "lut" string is given, so colour settings beside a LUT have no effect.
    ColourParams cp;
    cp.contrast = (int)num("contrast", 0);
    cp.saturation = (int)num("saturation", 0);
    cp.brightness = (int)num("brightness", 0);
    cp.whiteBalance = (int)num("whitebalance", 0);
    // A vignette alone is enough to go on; the table is then baked from neutral settings.
    if (cp.neutral() && look.vignette == 0) {
        if (error)
            *error = "the look changes nothing";
        return false;
    }
    bakeColour(look, cp);
    return true;
}

bool loadLook(const std::string& path, Look& look, std::string* error) {
    if (!loadLookTable(path, look, error))
        return false;
    const size_t entries = (size_t)look.n * look.n * look.n;
    look.fast.resize(entries * 4);
    for (size_t i = 0; i < entries; ++i) {
        // Cube values outside 0…1 end at 0 or 255 here; 0.5 becomes 127.5 and rounds to 128.
        for (int c = 0; c < 3; ++c)
            look.fast[i * 4 + c] = (uint8_t)std::clamp((int)std::lround(look.table[i * 3 + c] * 255.f), 0, 255);
        look.fast[i * 4 + 3] = 0;
    }
    return true;
}

// Works in place and leaves alpha alone. A look without a byte table that fits its size draws
// nothing, the vignette included.
void applyLookRgba(const Look& look, uint8_t* img, int w, int h) {
    const int n = look.n;
    if (n < 2 || look.fast.size() != (size_t)n * n * n * 4)
        return;
    // Lattice index and 8-bit fraction of every input level, fixed-point trilinear per pixel.
    int idx[256], frac[256];
    // With n = 17, level 128 gives pos 2056: index 8, fraction 8. Level 255 gives 4096, where the
    // index is held at 15 and the fraction becomes 256, so the upper neighbour exists and takes
    // the full weight.
    for (int v = 0; v < 256; ++v) {
        const int pos = v * (n - 1) * 256 / 255;
        idx[v] = std::min(pos >> 8, n - 2);
        frac[v] = pos - idx[v] * 256;
    }
    const uint8_t* t = look.fast.data();
    // Byte steps to the next green and the next blue lattice point; the next red one is 4 bytes
    // on.
    const size_t sg = (size_t)n * 4, sb = (size_t)n * n * 4;
    const int k = (int)std::lround(std::clamp(look.intensity, 0.f, 1.f) * 256.f);
    const size_t count = (size_t)w * h;
    for (size_t i = 0; i < count; ++i, img += 4) {
        const int fr = frac[img[0]], fg = frac[img[1]], fb = frac[img[2]];
        const uint8_t* p = t + idx[img[2]] * sb + idx[img[1]] * sg + idx[img[0]] * 4;
        for (int c = 0; c < 3; ++c) {
            // Blends along red on the four edges of the cell, then along green, then along blue.
            const int c00 = p[c] * (256 - fr) + p[4 + c] * fr;
            const int c10 = p[sg + c] * (256 - fr) + p[sg + 4 + c] * fr;
            const int c01 = p[sb + c] * (256 - fr) + p[sb + 4 + c] * fr;
            const int c11 = p[sb + sg + c] * (256 - fr) + p[sb + sg + 4 + c] * fr;
            const int lo = (c00 * (256 - fg) + c10 * fg) >> 8, hi = (c01 * (256 - fg) + c11 * fg) >> 8;
            // The green step has dropped 8 of the 16 fraction bits gained so far, so 16 remain
            // here; 32768 is half a unit, for rounding.
            const int v = (lo * (256 - fb) + hi * fb + 32768) >> 16;
            // k is 0…256, so 256 replaces the pixel fully. At 128, a pixel of 100 and a table
            // value of 200 give 150.
            img[c] = (uint8_t)(img[c] + (((v - img[c]) * k) >> 8));
        }
    }
    if (look.vignette > 0) {
        // The loop above moved img past the last pixel, so it is set back before the second pass.
        img -= count * 4;
        thread_local ColourScratch scratch;
        const uint16_t* g = vignetteGain(w, h, look.vignette, scratch);
        for (size_t i = 0; i < count; ++i) {
            uint8_t* q = img + i * 4;
            // A gain of 256 leaves the value as it is. This comes after the mix, so intensity does
            // not weaken the vignette.
            for (int c = 0; c < 3; ++c)
                q[c] = (uint8_t)((q[c] * g[i]) >> 8);
        }
    }
}

} // namespace zvfx
