// EGL set-up and the textured shader program.
#include "graphics/qv3d/ogles_shaders.h"

#include "core/runtime/l_utils.h"

#include <EGL/eglext.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <sys/mman.h>

EGLDisplay gEglDisplay = EGL_NO_DISPLAY;
EGLSurface gEglSurface = EGL_NO_SURFACE;
EGLContext gEglContext = EGL_NO_CONTEXT;
EGLConfig gEglConfNum = nullptr;
EGLint gEglConfigs = 0;
shader g_texturedShader;

namespace {

constexpr shader_attr_t kAttributes[] = {{0, "inVertex"}, {1, "inTexCoord"}};

constexpr const char* kVertexSource = "attribute highp vec4 inVertex;\n"
                                      "attribute mediump vec2 inTexCoord;\n"
                                      "uniform mediump mat4 MVPMatrix;\n"
                                      "varying mediump vec2 TexCoord;\n"
                                      "void main()\n"
                                      "{\n"
                                      "    gl_Position = MVPMatrix * inVertex;\n"
                                      "    TexCoord = inTexCoord;\n"
                                      "}\n";

constexpr const char* kFragmentSource = "uniform sampler2D sTexture;\n"
                                        "varying mediump vec2 TexCoord;\n"
                                        "void main()\n"
                                        "{\n"
                                        "    gl_FragColor = texture2D(sTexture, TexCoord);\n"
                                        "}\n";

bool s_current = false;
// Whether the context reads its picture back as RGB565 without converting
// it (asked once per context; 0 until asked).
enum class ReadFormat { Unknown, Rgb565, Rgba8 };
ReadFormat s_readFormat = ReadFormat::Unknown;
// The files mapped before the display was first opened: what is mapped
// besides after it was terminated is the driver's, which stays loaded.
std::set<std::string> s_filesBeforeDriver;
bool s_filesListed = false;

// Each mapping of the process as (start, end, file); anonymous ones are
// left out.
template <typename F> void each_file_mapping(F&& f) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t at = line.find('/');
        if (at == std::string::npos) continue;
        uintptr_t start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &start, &end) != 2) continue;
        f(start, end, line.substr(at));
    }
}

// The driver's code library cannot be unloaded (it says so), so the pages
// read from its files stay in the process after the display has gone. The
// kernel is asked to take them back: the files' own pages are read again
// when a display is next opened, and pages the process changed stay.
void page_out_driver_files() {
    if (!s_filesListed) return;
    each_file_mapping([](uintptr_t start, uintptr_t end, const std::string& file) {
        if (s_filesBeforeDriver.count(file) == 0)
            madvise(reinterpret_cast<void*>(start), end - start, MADV_PAGEOUT);
    });
}

// Mesa's surfaceless platform needs no display server; without it, the
// default display.
EGLDisplay open_display() {
    const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (ext && std::strstr(ext, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            EGLDisplay d =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (d != EGL_NO_DISPLAY) return d;
        }
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

} // namespace

BOOLEAN DD_LCD_bGraphicsLibReady(void) {
    return s_current ? TRUE : FALSE;
}

void DD_LCD_vInitGraphicsLib(void) {
    if (gEglDisplay == EGL_NO_DISPLAY) {
        if (!s_filesListed) {
            each_file_mapping([](uintptr_t, uintptr_t, const std::string& file) {
                s_filesBeforeDriver.insert(file);
            });
            s_filesListed = true;
        }
        EGLDisplay d = open_display();
        if (d == EGL_NO_DISPLAY) return;
        if (!eglInitialize(d, nullptr, nullptr)) {
            log_me("EGL: no display can be initialised (error 0x%x)", eglGetError());
            return;
        }
        gEglDisplay = d;
        eglBindAPI(EGL_OPENGL_ES_API);
    }
    if (gEglConfNum == nullptr) {
        // A depth buffer, so that the nearer ground covers the farther
        // whatever order the tiles come in.
        const EGLint attribs[] = {EGL_SURFACE_TYPE,
                                  EGL_PBUFFER_BIT,
                                  EGL_RENDERABLE_TYPE,
                                  EGL_OPENGL_ES2_BIT,
                                  EGL_DEPTH_SIZE,
                                  24,
                                  EGL_NONE};
        EGLConfig config = nullptr;
        // Several configurations match on a PC: the first one is taken.
        if (!eglChooseConfig(gEglDisplay, attribs, &config, 1, &gEglConfigs) || gEglConfigs < 1)
            return;
        gEglConfNum = config;
    }
    if (gEglSurface == EGL_NO_SURFACE) {
        const EGLint attribs[] = {EGL_WIDTH, DD_LCD_GL_WIDTH, EGL_HEIGHT, DD_LCD_GL_HEIGHT,
                                  EGL_NONE};
        gEglSurface = eglCreatePbufferSurface(gEglDisplay, gEglConfNum, attribs);
        if (gEglSurface == EGL_NO_SURFACE) return;
    }
    if (gEglContext == EGL_NO_CONTEXT) {
        const EGLint attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        gEglContext = eglCreateContext(gEglDisplay, gEglConfNum, EGL_NO_CONTEXT, attribs);
        if (gEglContext == EGL_NO_CONTEXT) return;
    }
    if (eglMakeCurrent(gEglDisplay, gEglSurface, gEglSurface, gEglContext)) {
        s_current = true;
        if (g_texturedShader.program == 0)
            createTexturedShader();
        else
            glUseProgram(g_texturedShader.program);
    }
}

void DD_LCD_vReleaseGraphicsLib(void) {
    if (s_current) destroyShader(&g_texturedShader);
    g_texturedShader = shader{0, 0, 0};
    s_current = false;
    s_readFormat = ReadFormat::Unknown;
    if (gEglDisplay != EGL_NO_DISPLAY) {
        eglMakeCurrent(gEglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (gEglContext != EGL_NO_CONTEXT) eglDestroyContext(gEglDisplay, gEglContext);
        if (gEglSurface != EGL_NO_SURFACE) eglDestroySurface(gEglDisplay, gEglSurface);
        // The last terminate of the display unloads the driver.
        eglTerminate(gEglDisplay);
    }
    eglReleaseThread();
    gEglContext = EGL_NO_CONTEXT;
    gEglSurface = EGL_NO_SURFACE;
    gEglConfNum = nullptr;
    gEglConfigs = 0;
    gEglDisplay = EGL_NO_DISPLAY;
    page_out_driver_files();
}

void read_graphics_plane(U16* dst, int width, int height, std::vector<U8>& scratch, int rows) {
    if (!s_current || width <= 0 || height <= 0 || rows <= 0) return;
    rows = std::min(rows, height);
    if (s_readFormat == ReadFormat::Unknown) {
        GLint format = 0, type = 0;
        glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
        glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
        s_readFormat = format == GL_RGB && type == GL_UNSIGNED_SHORT_5_6_5 ? ReadFormat::Rgb565
                                                                           : ReadFormat::Rgba8;
    }
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const size_t n = static_cast<size_t>(rows);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL rows count from the bottom, the plane's from the top: GL row k is
    // the plane's row h - 1 - k.
    if (s_readFormat == ReadFormat::Rgb565) {
        // A picture kept as RGB565 is copied as it is: no conversion either way.
        scratch.resize(w * n * 2);
        glReadPixels(0, 0, width, rows, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, scratch.data());
        for (size_t k = 0; k < n; ++k)
            std::memcpy(dst + (h - 1 - k) * w, &scratch[k * w * 2], w * 2);
        return;
    }
    scratch.resize(w * n * 4);
    glReadPixels(0, 0, width, rows, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
    for (size_t k = 0; k < n; ++k) {
        const U8* src = &scratch[k * w * 4];
        U16* out = dst + (h - 1 - k) * w;
        for (size_t c = 0; c < w; ++c, src += 4)
            out[c] = static_cast<U16>(((src[0] >> 3) << 11) | ((src[1] >> 2) << 5) | (src[2] >> 3));
    }
}

BOOLEAN internalCompileShader(const char* source, GLuint handle) {
    glShaderSource(handle, 1, &source, nullptr);
    glCompileShader(handle);
    GLint ok = 0;
    glGetShaderiv(handle, GL_COMPILE_STATUS, &ok);
    if (ok) return TRUE;
    GLint len = 0;
    glGetShaderiv(handle, GL_INFO_LOG_LENGTH, &len);
    char* log = static_cast<char*>(std::calloc(static_cast<size_t>(len > 0 ? len : 1), 1));
    if (log) {
        glGetShaderInfoLog(handle, len, nullptr, log);
        log_me("%s shader error \"%s\"", "compile", log);
        std::free(log);
    }
    return FALSE;
}

int destroyShader(shader* s) {
    if (s->program) glDeleteProgram(s->program);
    if (s->vertexShader) glDeleteShader(s->vertexShader);
    if (s->fragShader) glDeleteShader(s->fragShader);
    s->program = s->vertexShader = s->fragShader = 0;
    return 0;
}

BOOLEAN createTexturedShader(void) {
    shader& s = g_texturedShader;
    s = shader{0, 0, 0};
    s.fragShader = glCreateShader(GL_FRAGMENT_SHADER);
    if (!internalCompileShader(kFragmentSource, s.fragShader)) return FALSE;
    s.vertexShader = glCreateShader(GL_VERTEX_SHADER);
    if (!internalCompileShader(kVertexSource, s.vertexShader)) {
        destroyShader(&s);
        return FALSE;
    }
    s.program = glCreateProgram();
    glAttachShader(s.program, s.fragShader);
    glAttachShader(s.program, s.vertexShader);
    for (const shader_attr_t& a : kAttributes)
        glBindAttribLocation(s.program, a.index, a.label);
    glLinkProgram(s.program);
    GLint ok = 0;
    glGetProgramiv(s.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(s.program, GL_INFO_LOG_LENGTH, &len);
        char* log = static_cast<char*>(std::calloc(static_cast<size_t>(len > 0 ? len : 1), 1));
        if (log) {
            glGetProgramInfoLog(s.program, len, nullptr, log);
            log_me("%s program error \"%s\"", "link", log);
            std::free(log);
        }
        destroyShader(&s);
        return FALSE;
    }
    glUseProgram(s.program);
    return TRUE;
}
