// EGL set-up and the textured shader program.
#include "graphics/qv3d/ogles_shaders.h"

#include "core/l_utils.h"

#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>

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
        const EGLint attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                  EGL_OPENGL_ES2_BIT, EGL_NONE};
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
