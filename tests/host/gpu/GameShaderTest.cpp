// The game's two shaders, as the packer puts them in the package, compile and link in the GL context
// and keep the uniforms the renderer and the game look up.
#include "GpuTestDevice.h"
#include "host/gpu/GlHeaders.h"
#include "tools/packer/ShaderRecords.h"

namespace {

using GameShaderTest = GpuTest;

// Returns 0 when the stage does not compile, a name GL never gives a shader. The messages are
// appended to the log either way, and the caller deletes the returned shader.
GLuint Compile(GLenum stage, const std::string& text, std::string& log) {
    GLuint shader = glCreateShader(stage);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // Zeroed so that it is an empty string when GL has nothing to report; longer messages are cut
    // at 2047 characters.
    char buffer[2048] = {};
    glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
    log += buffer;
    if (ok) return shader;
    glDeleteShader(shader);
    return 0;
}

TEST_F(GameShaderTest, BothShadersCompileAndLinkWithTheirUniforms) {
    for (const char* fragment : {"basecolor", "colorchar"}) {
        packer::ShaderRecord record;
        std::string error;
        ASSERT_TRUE(packer::ReadShaderSources(VEL_TEST_DATA_DIR "/../../assets/shaders", "passthrough",
                                              fragment, record, error))
            << error;
        std::string log;
        GLuint vertexStage = Compile(GL_VERTEX_SHADER, record.texts[packer::kVertex], log);
        GLuint fragmentStage = Compile(GL_FRAGMENT_SHADER, record.texts[packer::kFragment], log);
        // Checked after both stages were compiled, so the log printed here can hold the messages
        // of both.
        ASSERT_NE(vertexStage, 0u) << fragment << ": " << log;
        ASSERT_NE(fragmentStage, 0u) << fragment << ": " << log;
        GLuint program = glCreateProgram();
        glAttachShader(program, vertexStage);
        glAttachShader(program, fragmentStage);
        // Attribute locations take effect at the next link, so they are bound before it. An
        // attribute's place in the record is its location.
        for (GLuint i = 0; i < record.attributes.size(); ++i)
            glBindAttribLocation(program, i, record.attributes[i].c_str());
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_TRUE(linked) << fragment;
        // GL gives -1 for a uniform that is missing or that the linked program does not use, so
        // being declared is not enough.
        for (const char* uniform : {"kj_Matrices", "kj_BaseTexture", "texColmap"})
            EXPECT_GE(glGetUniformLocation(program, uniform), 0) << fragment << " " << uniform;
        // The program goes first: a shader still attached to one would only be marked for
        // deletion.
        glDeleteProgram(program);
        glDeleteShader(vertexStage);
        glDeleteShader(fragmentStage);
    }
}

} // namespace
