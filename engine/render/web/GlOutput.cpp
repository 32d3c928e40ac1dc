#include "engine/render/web/GlOutput.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/render/ClipMasks.h"
#include "engine/render/RenderCommand.h"
#include "engine/render/Texture2D.h"

namespace engine::web {

namespace {

constexpr int kUnits = 8;  // textures one batch draws from

// Frame pixels (y down) become clip space here; texel coordinates stay texels until the fragment.
const char* const kVertexShader = R"(#version 300 es
uniform vec2 u_frame;
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in ivec4 a_rect;
layout(location = 3) in ivec2 a_off;
layout(location = 4) in vec4 a_color;
layout(location = 5) in ivec2 a_mode;
out vec2 v_uv;
out vec4 v_color;
flat out ivec4 v_rect;
flat out ivec2 v_off;
flat out ivec2 v_mode;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_rect = a_rect;
    v_off = a_off;
    v_mode = a_mode;
    gl_Position = vec4(a_pos.x / u_frame.x * 2.0 - 1.0, 1.0 - a_pos.y / u_frame.y * 2.0, 0.0, 1.0);
}
)";

// Modes (the low two bits of a_mode.x; the rest is the texture unit): 0 a fill of the colour, 1 bilinear
// inside the texel rectangle, 2 texel for pixel (falling back to bilinear where the offset leaves the
// rectangle, as the software painter does). a_mode.y is the mip level sampled: the texel rectangle is in
// that level's texels, the coordinates in level 0's. A batch draws from kUnits textures; GLSL ES 3.0 indexes
// sampler arrays by constants only, hence the switch (texelFetch and textureLod need no derivatives, so
// choosing per primitive is sound). The mask is on unit kUnits.
std::string fragmentShader() {
    std::string fetch, sample, size;
    for (int i = 0; i < kUnits; ++i) {
        const std::string n = std::to_string(i);
        fetch += "        case " + n + ": return texelFetch(u_tex[" + n + "], t, lod);\n";
        sample += "        case " + n + ": return textureLod(u_tex[" + n + "], uv / vec2(textureSize(u_tex[" +
                  n + "], 0)), lod);\n";
    }
    return R"(#version 300 es
precision highp float;
precision highp int;
uniform highp sampler2D u_tex[)" +
           std::to_string(kUnits) + R"(];
uniform highp sampler2D u_mask;
uniform int u_masked;
uniform vec2 u_frame;
in vec2 v_uv;
in vec4 v_color;
flat in ivec4 v_rect;
flat in ivec2 v_off;
flat in ivec2 v_mode;
out vec4 o_color;
vec4 fetch(int unit, ivec2 t, int lod) {
    switch (unit) {
)" + fetch +
           R"(    }
    return vec4(0.0);
}
vec4 sampleAt(int unit, vec2 uv, float lod) {
    switch (unit) {
)" + sample +
           R"(    }
    return vec4(0.0);
}
void main() {
    ivec2 pixel = ivec2(int(gl_FragCoord.x), int(u_frame.y - gl_FragCoord.y));
    if (u_masked != 0 && texelFetch(u_mask, pixel, 0).r == 0.0) discard;
    vec4 c = v_color;
    int mode = v_mode.x & 3, unit = v_mode.x >> 2;
    if (mode != 0) {
        ivec2 t = pixel + v_off;
        if (mode == 2 && all(greaterThanEqual(t, v_rect.xy)) && all(lessThanEqual(t, v_rect.zw))) {
            c *= fetch(unit, t, v_mode.y);
        } else {
            float lod = float(v_mode.y), k = exp2(lod);
            c *= sampleAt(unit, clamp(v_uv, (vec2(v_rect.xy) + 0.5) * k, (vec2(v_rect.zw) + 0.5) * k), lod);
        }
    }
    o_color = c;
}
)";
}

struct Vertex {
    float x, y, u, v;
    int16_t tu0, tv0, tu1, tv1;
    int16_t offU, offV;
    uint32_t color;  // premultiplied RGBA, r in the low byte
    int8_t mode, lod, pad[2];
};
static_assert(sizeof(Vertex) == 36);

constexpr size_t kMaxQuads = 65536;  // a frame's quads in one vertex buffer upload

// Uploaded sizes are padded to multiples of this, so that mip levels 1 to 5 each halve exactly.
constexpr int kLevelAlign = 32;

int aligned(int v) {
    return (v + kLevelAlign - 1) / kLevelAlign * kLevelAlign;
}

struct GlTexture {
    RefPtr<Texture2D> texture;
    GLuint id = 0;
    uint64_t version = 0;
    uint64_t lastUsed = 0;
    int shrink = 0;        // the uploaded copy's texels per side of one (0: not yet uploaded)
    bool mipmaps = false;  // made for the texels uploaded last
};

struct GlMask {
    GLuint id = 0;
    uint64_t stamp = 0;
    int width = 0, height = 0;
};

GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char why[512] = {};
        glGetShaderInfoLog(shader, sizeof why, nullptr, why);
        log("GlOutput: a shader does not compile: %s", why);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

int16_t narrow(int v) {
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

// A new texture bound to GL_TEXTURE_2D, clamped at its edges, sampled with `filter`.
GLuint newTexture(GLint filter) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

}  // namespace

struct GlOutput::State {
    GLuint program = 0, vao = 0, vertices = 0, indices = 0;
    GLint frameLoc = -1, maskedLoc = -1;
    GLint maxTextureSize = 2048;  // what WebGL 2 guarantees; the context's own is read in init()
    bool lost = false;
    std::unordered_map<const Texture2D*, GlTexture> textures;
    std::vector<GlMask> masks;  // per clip region number
    uint64_t frame = 0;

    // A frame is collected whole (its vertices go up in one upload), then drawn batch by batch.
    struct Batch {
        size_t firstQuad, quads;
        BlendMode blend;
        int clip;  // region, -1 unclipped
        GLuint units[kUnits];
    };
    std::vector<Vertex> quads;
    std::vector<Batch> batches;
    GLuint bound[kUnits] = {};  // what each unit holds now
    std::vector<uint32_t> padding;

    ~State();
    bool init();
    void forget();
    void draw(const GpuFrame& f);
    void collect(const GpuFrame& f, size_t& k);
    void replay(const GpuFrame& f);
    GLuint textureFor(const Texture2D* t, int& shrink, bool mipmapped);
    void upload(const uint32_t* texels, int w, int h);
    void useClip(const GpuFrame& f, int index);
    void sweep();
};

GlOutput::State::~State() {
    if (lost) return;  // the objects went with the context
    for (auto& [key, t] : textures) glDeleteTextures(1, &t.id);
    for (GlMask& m : masks) glDeleteTextures(1, &m.id);
    glDeleteBuffers(1, &vertices);
    glDeleteBuffers(1, &indices);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}

bool GlOutput::State::init() {
    const std::string fragment = fragmentShader();
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader), fs = compile(GL_FRAGMENT_SHADER, fragment.c_str());
    if (!vs || !fs) return false;
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        log("GlOutput: the shaders do not link");
        return false;
    }
    glUseProgram(program);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    frameLoc = glGetUniformLocation(program, "u_frame");
    maskedLoc = glGetUniformLocation(program, "u_masked");
    GLint units[kUnits];
    for (int i = 0; i < kUnits; ++i) units[i] = i;
    glUniform1iv(glGetUniformLocation(program, "u_tex"), kUnits, units);
    glUniform1i(glGetUniformLocation(program, "u_mask"), kUnits);

    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vertices);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glBufferData(GL_ARRAY_BUFFER, kMaxQuads * 4 * sizeof(Vertex), nullptr, GL_DYNAMIC_DRAW);
    std::vector<uint32_t> quadIndices;
    quadIndices.reserve(kMaxQuads * 6);
    for (uint32_t q = 0; q < kMaxQuads; ++q)
        // Corners bl, br, tl, tr: two triangles sharing the br-tl diagonal.
        for (uint32_t k : {0u, 1u, 2u, 1u, 3u, 2u}) quadIndices.push_back(q * 4 + k);
    glGenBuffers(1, &indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndices.size() * sizeof(uint32_t)),
                 quadIndices.data(), GL_STATIC_DRAW);
    const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribIPointer(2, 4, GL_SHORT, sizeof(Vertex), at(offsetof(Vertex, tu0)));
    glEnableVertexAttribArray(3);
    glVertexAttribIPointer(3, 2, GL_SHORT, sizeof(Vertex), at(offsetof(Vertex, offU)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), at(offsetof(Vertex, color)));
    glEnableVertexAttribArray(5);
    glVertexAttribIPointer(5, 2, GL_BYTE, sizeof(Vertex), at(offsetof(Vertex, mode)));

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    quads.reserve(4096);
    return glGetError() == GL_NO_ERROR;
}

// Drops every GL name held (without deleting: a lost context took the objects with it).
void GlOutput::State::forget() {
    program = vao = vertices = indices = 0;
    frameLoc = maskedLoc = -1;
    textures.clear();
    masks.clear();
    std::fill(std::begin(bound), std::end(bound), 0u);
}

// `t` box-filtered down by `shrink` per side (the texels are premultiplied, so plain means are right).
std::vector<uint32_t> shrunkTexels(const Texture2D* t, int shrink, int& w, int& h) {
    const int tw = t->getPixelsWide(), th = t->getPixelsHigh();
    w = (tw + shrink - 1) / shrink, h = (th + shrink - 1) / shrink;
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    const uint32_t* in = t->getTexels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t sum[4] = {}, n = 0;
            for (int sy = y * shrink; sy < std::min((y + 1) * shrink, th); ++sy)
                for (int sx = x * shrink; sx < std::min((x + 1) * shrink, tw); ++sx, ++n) {
                    const uint32_t c = in[static_cast<size_t>(sy) * tw + sx];
                    for (int k = 0; k < 4; ++k) sum[k] += c >> (8 * k) & 255;
                }
            uint32_t c = 0;
            for (int k = 0; k < 4; ++k) c |= (sum[k] + n / 2) / n << (8 * k);
            out[static_cast<size_t>(y) * w + x] = c;
        }
    return out;
}

// Puts w × h texels up as level 0 of the bound texture, padded right and down to multiples of
// kLevelAlign with copies of the edge column and row. Each mip level down to the fifth is then exactly
// half the one above, so level n's texel i stands for texels i · 2^n to i · 2^n + 2^n - 1 as in the
// renderer's half levels; and the padding clamps at the edge as the texture's own edge would.
void GlOutput::State::upload(const uint32_t* texels, int w, int h) {
    const int pw = aligned(w), ph = aligned(h);
    if (pw == w && ph == h) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        return;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pw, ph, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    if (pw > w) {
        padding.resize(static_cast<size_t>(pw - w) * h);
        for (int y = 0; y < h; ++y)
            std::fill_n(padding.begin() + static_cast<ptrdiff_t>(y) * (pw - w), pw - w,
                        texels[static_cast<size_t>(y) * w + w - 1]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, w, 0, pw - w, h, GL_RGBA, GL_UNSIGNED_BYTE, padding.data());
    }
    if (ph > h) {
        padding.resize(static_cast<size_t>(pw) * (ph - h));
        const uint32_t* last = texels + static_cast<size_t>(h - 1) * w;
        for (int y = 0; y < ph - h; ++y) {
            const auto row = padding.begin() + static_cast<ptrdiff_t>(y) * pw;
            std::copy(last, last + w, row);
            std::fill(row + w, row + pw, last[w - 1]);
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, h, pw, ph - h, GL_RGBA, GL_UNSIGNED_BYTE, padding.data());
    }
}

// The GL texture of `t`, uploaded first when new or changed (on the unit after the mask's, which no
// batch uses), with mipmaps made on the GPU when `mipmapped` and not made since. A texture past the
// context's MAX_TEXTURE_SIZE goes up as a copy `shrink` times smaller per side (logged once).
GLuint GlOutput::State::textureFor(const Texture2D* t, int& shrink, bool mipmapped) {
    GlTexture& e = textures[t];
    e.lastUsed = frame;
    shrink = e.shrink;
    const bool current = e.id && e.version == t->getVersion();
    if (current && (e.mipmaps || !mipmapped)) return e.id;
    glActiveTexture(GL_TEXTURE0 + kUnits + 1);
    if (!e.id) {
        // Held so that the address cannot become another texture's while this one is kept.
        e.texture = const_cast<Texture2D*>(t);
        e.shrink = 1;
        while ((t->getPixelsWide() + e.shrink - 1) / e.shrink > maxTextureSize ||
               (t->getPixelsHigh() + e.shrink - 1) / e.shrink > maxTextureSize)
            e.shrink *= 2;
        if (e.shrink > 1)
            log("GlOutput: a %d x %d texture is larger than this GPU takes (%d): drawn from a 1/%d copy",
                t->getPixelsWide(), t->getPixelsHigh(), maxTextureSize, e.shrink);
        e.id = newTexture(GL_LINEAR);
    } else {
        glBindTexture(GL_TEXTURE_2D, e.id);
    }
    shrink = e.shrink;
    if (!current) {
        if (e.mipmaps) {
            // Stale levels (or, at a new size, missing ones) must not be sampled.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            e.mipmaps = false;
        }
        // The texels are premultiplied RGBA8 already: uploaded as they are.
        if (e.shrink == 1) {
            upload(t->getTexels(), t->getPixelsWide(), t->getPixelsHigh());
        } else {
            int w = 0, h = 0;
            const std::vector<uint32_t> copy = shrunkTexels(t, e.shrink, w, h);
            upload(copy.data(), w, h);
        }
        e.version = t->getVersion();
    }
    if (mipmapped && !e.mipmaps) {
        // Box-filtered by the GPU, once per upload: the page's thread only asks.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        e.mipmaps = true;
    }
    return e.id;
}

// Sets the scissor and mask of region `index` (-1: none). The region's mask is uploaded when its build
// changed: only the rows and columns of its bounds, the rest is never read.
void GlOutput::State::useClip(const GpuFrame& f, int index) {
    if (index < 0) {
        glDisable(GL_SCISSOR_TEST);
        glUniform1i(maskedLoc, 0);
        return;
    }
    const raster::ClipRegion& r = f.masks.region(index);
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.bx0, f.height - r.by1, r.bx1 - r.bx0, r.by1 - r.by0);
    const uint8_t* pixels = r.rect ? nullptr : f.masks.maskPixels(r);
    glUniform1i(maskedLoc, pixels ? 1 : 0);
    if (!pixels) return;
    if (masks.size() <= static_cast<size_t>(r.mask)) masks.resize(static_cast<size_t>(r.mask) + 1);
    GlMask& m = masks[static_cast<size_t>(r.mask)];
    glActiveTexture(GL_TEXTURE0 + kUnits);
    if (!m.id) {
        m.id = newTexture(GL_NEAREST);
    } else {
        glBindTexture(GL_TEXTURE_2D, m.id);
    }
    if (m.width != f.width || m.height != f.height) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, f.width, f.height, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        m.width = f.width, m.height = f.height, m.stamp = 0;
    }
    if (m.stamp != r.stamp) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, f.width);
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.bx0, r.by0, r.bx1 - r.bx0, r.by1 - r.by0, GL_RED,
                        GL_UNSIGNED_BYTE, pixels + static_cast<size_t>(r.by0) * f.width + r.bx0);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        m.stamp = r.stamp;
    }
}

void GlOutput::State::draw(const GpuFrame& f) {
    ++frame;
    glViewport(0, 0, f.width, f.height);
    glUseProgram(program);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glUniform2f(frameLoc, static_cast<float>(f.width), static_cast<float>(f.height));
    glDisable(GL_SCISSOR_TEST);
    const uint32_t cc = f.cleared ? f.clearColor : 0xff000000u;
    glClearColor((cc & 255) / 255.f, (cc >> 8 & 255) / 255.f, (cc >> 16 & 255) / 255.f, (cc >> 24) / 255.f);
    glClear(GL_COLOR_BUFFER_BIT);
    for (size_t k = f.first; k < f.order.size();) {
        collect(f, k);
        replay(f);
    }
    if (frame % 64 == 0) sweep();
}

// Turns commands from `k` on into quads and batches, up to the vertex buffer's room.
void GlOutput::State::collect(const GpuFrame& f, size_t& k) {
    quads.clear();
    batches.clear();
    for (; k < f.order.size() && quads.size() < kMaxQuads * 4; ++k) {
        const raster::Command& c = f.commands[f.order[k]];
        if (c.clip >= 0) {
            const raster::ClipRegion& r = f.masks.build(c.clip);
            if (!r.rect && r.mask < 0) continue;  // the region lets nothing through
        }
        const bool sampled = c.tex && !c.flat;
        const GpuLevel& level = f.levels[f.order[k]];
        int shrink = 1;
        const GLuint texture = sampled ? textureFor(c.tex, shrink, level.halvings > 0) : 0;
        // A shrunk copy is level log2(shrink) already: the renderer's level is the copy's level `lod`,
        // or, when coarser than the level, its own texels stand for it.
        int shrinkLevel = 0;
        while (1 << shrinkLevel < shrink) ++shrinkLevel;
        const int lod = std::max(0, level.halvings - shrinkLevel);
        const bool atLevel = level.halvings > 0 && lod + shrinkLevel == level.halvings;
        Batch* b = batches.empty() ? nullptr : &batches.back();
        int unit = 0;
        if (b && b->blend == c.blend && b->clip == c.clip) {
            // The batch goes on while its units hold this texture or have room for it (fills need none).
            if (sampled) {
                while (unit < kUnits && b->units[unit] && b->units[unit] != texture) ++unit;
                if (unit == kUnits) b = nullptr;
            }
        } else {
            b = nullptr;
        }
        if (!b) {
            batches.push_back({quads.size() / 4, 0, c.blend, c.clip, {}});
            b = &batches.back();
            unit = 0;
        }
        if (sampled) b->units[unit] = texture;
        ++b->quads;
        Vertex v{};
        v.color = c.flat ? c.flatColor : c.color;
        // A shrunk copy is sampled in its own texels: never texel for pixel.
        const bool oneToOne = atLevel ? level.oneToOne : c.oneToOne && shrink == 1;
        v.mode = static_cast<int8_t>(!sampled ? 0 : (oneToOne ? 2 : 1) | unit << 2);
        v.lod = static_cast<int8_t>(lod);
        if (atLevel) {
            v.tu0 = narrow(level.tu0), v.tv0 = narrow(level.tv0), v.tu1 = narrow(level.tu1),
            v.tv1 = narrow(level.tv1);
            v.offU = narrow(level.offU), v.offV = narrow(level.offV);
        } else {
            v.tu0 = narrow(c.tu0 / shrink), v.tv0 = narrow(c.tv0 / shrink);
            v.tu1 = narrow(c.tu1 / shrink), v.tv1 = narrow(c.tv1 / shrink);
            v.offU = narrow(c.offU), v.offV = narrow(c.offV);
        }
        // An upright quad covers exactly its pixel bounds: drawn as those, its edges lie between pixel
        // centres, where a GPU's snapped edges cannot decide a centre on an edge otherwise than the
        // software spans do (quads are often placed on half pixels).
        const float bounds[4][2] = {{float(c.bx0), float(c.by1)},
                                    {float(c.bx1), float(c.by1)},
                                    {float(c.bx0), float(c.by0)},
                                    {float(c.bx1), float(c.by0)}};
        for (int i = 0; i < 4; ++i) {
            v.x = c.axisAligned ? bounds[i][0] : c.x[i];
            v.y = c.axisAligned ? bounds[i][1] : c.y[i];
            // The texel mapping is affine in frame positions, so it gives each corner's coordinates.
            v.u = (c.uo + c.dudx * v.x + c.dudy * v.y) / static_cast<float>(shrink);
            v.v = (c.vo + c.dvdx * v.x + c.dvdy * v.y) / static_cast<float>(shrink);
            quads.push_back(v);
        }
    }
}

// Uploads the collected quads in one go and draws the batches.
void GlOutput::State::replay(const GpuFrame& f) {
    if (quads.empty()) return;
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(quads.size() * sizeof(Vertex)), quads.data());
    BlendMode blend = BlendMode::NORMAL;
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    int clip = -1;
    useClip(f, -1);
    for (const Batch& b : batches) {
        if (b.blend != blend) {
            blend = b.blend;
            glBlendFunc(GL_ONE, blend == BlendMode::ADDITIVE ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        }
        if (b.clip != clip) useClip(f, clip = b.clip);
        for (int u = 0; u < kUnits; ++u)
            if (b.units[u] && b.units[u] != bound[u]) {
                glActiveTexture(GL_TEXTURE0 + u);
                glBindTexture(GL_TEXTURE_2D, bound[u] = b.units[u]);
            }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quads * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(b.firstQuad * 6 * sizeof(uint32_t)));
    }
}

// Drops textures nothing else holds any more and those unused for a while.
void GlOutput::State::sweep() {
    for (auto it = textures.begin(); it != textures.end();) {
        GlTexture& t = it->second;
        if (t.texture->getReferenceCount() <= 1 || frame - t.lastUsed > kIdleFrames) {
            for (GLuint& u : bound)
                if (u == t.id) u = 0;
            glDeleteTextures(1, &t.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

GlOutput::GlOutput() : s_(std::make_unique<State>()) {}

GlOutput::~GlOutput() = default;

std::unique_ptr<GlOutput> GlOutput::create() {
    std::unique_ptr<GlOutput> out(new GlOutput());
    if (!out->s_->init()) {
        log("GlOutput: WebGL 2 did not set up");
        return nullptr;
    }
    return out;
}

void GlOutput::drawFrame(const GpuFrame& frame) {
    if (!s_->lost) s_->draw(frame);
}

bool GlOutput::readFrame(const GpuFrame& frame, uint32_t* pixels) {
    if (s_->lost) return false;
    s_->draw(frame);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    if (glGetError() != GL_NO_ERROR) return false;
    // GL's rows come bottom row first.
    const size_t w = static_cast<size_t>(frame.width);
    for (int y = 0, z = frame.height - 1; y < z; ++y, --z)
        std::swap_ranges(pixels + y * w, pixels + (y + 1) * w, pixels + z * w);
    return true;
}

void GlOutput::forgetMasks() {
    for (GlMask& m : s_->masks) m.stamp = 0;
}

void GlOutput::contextLost() {
    s_->lost = true;
    s_->forget();
}

bool GlOutput::contextRestored() {
    if (!s_->lost) return true;
    if (!s_->init()) {
        log("GlOutput: WebGL 2 did not set up again after the context came back");
        s_->forget();
        return false;
    }
    s_->lost = false;
    return true;
}

bool GlOutput::isLost() const {
    return s_->lost;
}

}  // namespace engine::web
