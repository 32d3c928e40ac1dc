#include "engine/render/web/GlOutput.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/render/ClipMasks.h"
#include "engine/render/RenderCommand.h"
#include "engine/render/Texture2D.h"

namespace engine::web {

namespace {

// Frame pixels (y down) become clip space here; texel coordinates stay texels until the fragment.
const char* const kVertexShader = R"(#version 300 es
uniform vec2 u_frame;
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in ivec4 a_rect;
layout(location = 3) in ivec2 a_off;
layout(location = 4) in vec4 a_color;
layout(location = 5) in int a_mode;
out vec2 v_uv;
out vec4 v_color;
flat out ivec4 v_rect;
flat out ivec2 v_off;
flat out int v_mode;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_rect = a_rect;
    v_off = a_off;
    v_mode = a_mode;
    gl_Position = vec4(a_pos.x / u_frame.x * 2.0 - 1.0, 1.0 - a_pos.y / u_frame.y * 2.0, 0.0, 1.0);
}
)";

// Modes: 0 a fill of the colour, 1 bilinear inside the texel rectangle, 2 texel for pixel (falling back
// to bilinear where the offset leaves the rectangle, as the software painter does).
const char* const kFragmentShader = R"(#version 300 es
precision highp float;
precision highp int;
uniform highp sampler2D u_tex;
uniform highp sampler2D u_mask;
uniform int u_masked;
uniform vec2 u_frame;
in vec2 v_uv;
in vec4 v_color;
flat in ivec4 v_rect;
flat in ivec2 v_off;
flat in int v_mode;
out vec4 o_color;
void main() {
    ivec2 pixel = ivec2(int(gl_FragCoord.x), int(u_frame.y - gl_FragCoord.y));
    if (u_masked != 0 && texelFetch(u_mask, pixel, 0).r == 0.0) discard;
    vec4 c = v_color;
    if (v_mode != 0) {
        ivec2 t = pixel + v_off;
        if (v_mode == 2 && all(greaterThanEqual(t, v_rect.xy)) && all(lessThanEqual(t, v_rect.zw))) {
            c *= texelFetch(u_tex, t, 0);
        } else {
            vec2 uv = clamp(v_uv, vec2(v_rect.xy) + 0.5, vec2(v_rect.zw) + 0.5);
            c *= texture(u_tex, uv / vec2(textureSize(u_tex, 0)));
        }
    }
    o_color = c;
}
)";

struct Vertex {
    float x, y, u, v;
    int16_t tu0, tv0, tu1, tv1;
    int16_t offU, offV;
    uint32_t color;  // premultiplied RGBA, r in the low byte
    int8_t mode, pad[3];
};
static_assert(sizeof(Vertex) == 36);

constexpr size_t kMaxQuads = 16383;  // 16-bit indices

struct GlTexture {
    RefPtr<Texture2D> texture;
    GLuint id = 0;
    uint64_t version = 0;
    uint64_t lastUsed = 0;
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

}  // namespace

struct GlOutput::State {
    GLuint program = 0, vao = 0, vertices = 0, indices = 0;
    GLint frameLoc = -1, maskedLoc = -1;
    std::vector<Vertex> batch;
    std::unordered_map<const Texture2D*, GlTexture> textures;
    std::vector<GlMask> masks;  // per clip region number
    uint64_t frame = 0;

    // The state the batch was collected under.
    GLuint boundTexture = 0;
    BlendMode blend = BlendMode::NORMAL;
    int clip = -2;  // region, -1 unclipped, -2 none yet

    ~State();
    bool init();
    void draw(const GpuFrame& f);
    void flush();
    GLuint textureFor(const Texture2D* t);
    void useClip(const GpuFrame& f, int index);
    void sweep();
};

GlOutput::State::~State() {
    for (auto& [key, t] : textures) glDeleteTextures(1, &t.id);
    for (GlMask& m : masks) glDeleteTextures(1, &m.id);
    glDeleteBuffers(1, &vertices);
    glDeleteBuffers(1, &indices);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}

bool GlOutput::State::init() {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader), fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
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
    frameLoc = glGetUniformLocation(program, "u_frame");
    maskedLoc = glGetUniformLocation(program, "u_masked");
    glUniform1i(glGetUniformLocation(program, "u_tex"), 0);
    glUniform1i(glGetUniformLocation(program, "u_mask"), 1);

    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vertices);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glBufferData(GL_ARRAY_BUFFER, kMaxQuads * 4 * sizeof(Vertex), nullptr, GL_DYNAMIC_DRAW);
    std::vector<uint16_t> quadIndices;
    quadIndices.reserve(kMaxQuads * 6);
    for (size_t q = 0; q < kMaxQuads; ++q) {
        // Corners bl, br, tl, tr: two triangles sharing the br-tl diagonal.
        const auto b = static_cast<uint16_t>(q * 4);
        for (int k : {0, 1, 2, 1, 3, 2}) quadIndices.push_back(static_cast<uint16_t>(b + k));
    }
    glGenBuffers(1, &indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndices.size() * sizeof(uint16_t)),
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
    glVertexAttribIPointer(5, 1, GL_BYTE, sizeof(Vertex), at(offsetof(Vertex, mode)));

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    batch.reserve(kMaxQuads * 4);
    return glGetError() == GL_NO_ERROR;
}

GLuint GlOutput::State::textureFor(const Texture2D* t) {
    GlTexture& e = textures[t];
    e.lastUsed = frame;
    if (e.id && e.version == t->getVersion()) return e.id;
    if (!e.id) {
        // Held so that the address cannot become another texture's while this one is kept.
        e.texture = const_cast<Texture2D*>(t);
        glGenTextures(1, &e.id);
        glBindTexture(GL_TEXTURE_2D, e.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindTexture(GL_TEXTURE_2D, e.id);
    }
    // The texels are premultiplied RGBA8 already: uploaded as they are.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->getPixelsWide(), t->getPixelsHigh(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, t->getTexels());
    e.version = t->getVersion();
    boundTexture = e.id;
    return e.id;
}

void GlOutput::State::flush() {
    if (batch.empty()) return;
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(batch.size() * sizeof(Vertex)), batch.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
    batch.clear();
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
    glActiveTexture(GL_TEXTURE1);
    if (!m.id) {
        glGenTextures(1, &m.id);
        glBindTexture(GL_TEXTURE_2D, m.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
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
    glActiveTexture(GL_TEXTURE0);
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
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    blend = BlendMode::NORMAL;
    clip = -2;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, boundTexture);
    for (size_t k = f.first; k < f.order.size(); ++k) {
        const raster::Command& c = f.commands[f.order[k]];
        if (c.clip >= 0) {
            const raster::ClipRegion& r = f.masks.build(c.clip);
            if (!r.rect && r.mask < 0) continue;  // the region lets nothing through
        }
        const bool sampled = c.tex && !c.flat;
        // Fills draw under whatever texture is bound.
        GLuint texture = boundTexture;
        bool upload = false;
        if (sampled) {
            auto it = textures.find(c.tex);
            upload = it == textures.end() || it->second.version != c.tex->getVersion();
            if (!upload) texture = it->second.id, it->second.lastUsed = frame;
        }
        if (upload || texture != boundTexture || c.blend != blend || c.clip != clip ||
            batch.size() >= kMaxQuads * 4) {
            flush();
            if (c.blend != blend) {
                blend = c.blend;
                glBlendFunc(GL_ONE, blend == BlendMode::ADDITIVE ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
            }
            if (c.clip != clip) {
                clip = c.clip;
                useClip(f, clip);
            }
            if (upload) texture = textureFor(c.tex);  // binds it
            if (texture != boundTexture) glBindTexture(GL_TEXTURE_2D, texture), boundTexture = texture;
        }
        Vertex v{};
        v.color = !c.tex ? c.color : c.flat ? c.flatColor : c.color;
        v.mode = !sampled ? 0 : c.oneToOne ? 2 : 1;
        v.tu0 = narrow(c.tu0), v.tv0 = narrow(c.tv0), v.tu1 = narrow(c.tu1), v.tv1 = narrow(c.tv1);
        v.offU = narrow(c.offU), v.offV = narrow(c.offV);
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
            v.u = c.uo + c.dudx * v.x + c.dudy * v.y;
            v.v = c.vo + c.dvdx * v.x + c.dvdy * v.y;
            batch.push_back(v);
        }
    }
    flush();
    if (frame % 64 == 0) sweep();
}

// Drops textures nothing else holds any more and those unused for a while.
void GlOutput::State::sweep() {
    for (auto it = textures.begin(); it != textures.end();) {
        GlTexture& t = it->second;
        if (t.texture->getReferenceCount() <= 1 || frame - t.lastUsed > kIdleFrames) {
            if (t.id == boundTexture) boundTexture = 0;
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
    s_->draw(frame);
}

bool GlOutput::readFrame(const GpuFrame& frame, uint32_t* pixels) {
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

size_t GlOutput::textureCount() const {
    return s_->textures.size();
}

}  // namespace engine::web
