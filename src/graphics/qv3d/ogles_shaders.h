// EGL and OpenGL ES 2.0 set-up of the graphics plane, and the one textured
// shader program the 3D renderer draws with (position from attribute 0,
// texture coordinates from attribute 1, uniforms "MVPMatrix" and "sTexture").
//
// On a PC the graphics plane is an off-screen 800 x 480 pbuffer on Mesa's
// surfaceless platform (llvmpipe when no GPU is there), so it can be read back.
#pragma once

#include "core/runtime/types.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <climits>
#include <vector>

typedef struct {
    GLuint program;
    GLuint fragShader;
    GLuint vertexShader;
} shader;

typedef struct {
    int index;
    const char* label;
} shader_attr_t;

extern EGLDisplay gEglDisplay;
extern EGLSurface gEglSurface;
extern EGLContext gEglContext;
extern EGLConfig gEglConfNum; // the chosen configuration
extern EGLint gEglConfigs;    // configurations found
extern shader g_texturedShader;

constexpr int DD_LCD_GL_WIDTH = 800;
constexpr int DD_LCD_GL_HEIGHT = 480;

// Creates whatever of display, configuration, surface and context is still
// missing, makes the context current and builds the shader. Safe to call
// again: later calls only make the context current again.
void DD_LCD_vInitGraphicsLib(void);
// TRUE once a context is current in this process.
BOOLEAN DD_LCD_bGraphicsLibReady(void);
// Gives back what DD_LCD_vInitGraphicsLib took: the shader, context,
// surface and display (the driver and its memory with them), so that a unit
// whose views need no 3D picture does not keep them. Objects the context
// held are gone: callers forget their names first. The pages of the files
// the driver mapped (its code library stays loaded) are paged out. A later
// DD_LCD_vInitGraphicsLib starts afresh.
void DD_LCD_vReleaseGraphicsLib(void);

// The finished GL picture as width x height RGB565 pixels, top row first,
// into dst (the graphics plane's order). Waits for the drawing to finish.
// scratch holds the rows as they are read; nothing is read without a
// current context. Only the bottom `rows` rows are read when fewer are
// given: dst's rows above them are left as they were.
void read_graphics_plane(U16* dst, int width, int height, std::vector<U8>& scratch,
                         int rows = INT_MAX);

BOOLEAN createTexturedShader(void);
BOOLEAN internalCompileShader(const char* source, GLuint shaderHandle);
int destroyShader(shader* s);
