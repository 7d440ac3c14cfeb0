// Copies of one mesh drawn by one instanced call: the mesh's own buffers once, and a buffer of
// offsets, one per copy, that a small vertex program adds to each vertex. Everything else stays
// fixed-function: the program reads the transforms, lights and material from OpenGL's state,
// as the fixed-function vertex stage does, and the fragments are textured, blended and
// depth-tested by the fixed-function stages behind it. A copy costs 12 bytes instead of the
// whole mesh moved beforehand, whatever the mesh.
//
// The program lights as the fixed-function stage does for the states the device sets
// (gl_state.cpp, gl_light.cpp): emission and the scene's ambient, then each light's ambient
// and diffuse, attenuated for a light with a place; no specular (the device sets none),
// one-sided, normals as given (GL_NORMALIZE off), spot cut-off 180.
#include "platform/gl/gl_local.h"

#include <cstdlib>
#include <string>

namespace {

// Not 1 to 5 nor 8 and above: some drivers alias the generic attributes with the
// fixed-function arrays (normal 2, colour 3, texture coordinates 8...).
constexpr GLuint OffsetAttribute = 6;

// The program is written for the lights as they are set, as the fixed-function stage
// compiles its own for them: a loop over every light with run-time tests took twice as long
// to draw as copies moved beforehand (llvmpipe). Its key: bit 0 lighting, then two bits a
// light, 0 off, 1 directional, 2 with a place.
unsigned ProgramKey(const GLDevice *dev) {
    if (!dev->RenderState[D3DRS_LIGHTING])
        return 0;
    unsigned key = 1, shift = 1;
    for (const D3DLIGHT9 &light : dev->Light) {
        const bool on = dev->LightOn[&light - dev->Light];
        if (on)
            key |= (light.Type == D3DLIGHT_DIRECTIONAL ? 1u : 2u) << shift;
        shift += 2;
    }
    return key;
}

std::string ProgramSource(unsigned key) {
    std::string s = "#version 120\n"
                    "attribute vec3 Offset;\n"
                    "void main() {\n"
                    "    vec4 p = vec4(gl_Vertex.xyz + Offset, 1.0);\n"
                    "    gl_Position = gl_ModelViewProjectionMatrix * p;\n"
                    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n";
    if (!(key & 1))
        return s + "    gl_FrontColor = gl_Color;\n}\n";
    s += "    vec3 eye = (gl_ModelViewMatrix * p).xyz;\n"
         "    vec3 n = gl_NormalMatrix * gl_Normal;\n"
         "    vec3 c = gl_FrontLightModelProduct.sceneColor.rgb;\n"
         "    vec3 d;\n"
         "    float a;\n";
    for (unsigned i = 0; i < MaxLights; i++) {
        const unsigned kind = (key >> (1 + 2 * i)) & 3;
        if (!kind)
            continue;
        const std::string l = "gl_LightSource[" + std::to_string(i) + "]";
        const std::string product = "gl_FrontLightProduct[" + std::to_string(i) + "]";
        if (kind == 1) {
            s += "    c += " + product + ".ambient.rgb + max(dot(n, normalize(" + l +
                 ".position.xyz)), 0.0) * " + product + ".diffuse.rgb;\n";
        } else {
            s += "    d = " + l + ".position.xyz - eye;\n"
                 "    a = length(d);\n"
                 "    c += (" + product + ".ambient.rgb + max(dot(n, d / a), 0.0) * " + product +
                 ".diffuse.rgb) / (" + l + ".constantAttenuation + " + l +
                 ".linearAttenuation * a + " + l + ".quadraticAttenuation * a * a);\n";
        }
    }
    return s + "    gl_FrontColor = vec4(clamp(c, 0.0, 1.0), "
               "clamp(gl_FrontMaterial.diffuse.a, 0.0, 1.0));\n}\n";
}

GLuint Compile(GLFunctions *gl, unsigned key) {
    const std::string source = ProgramSource(key);
    const char *text = source.c_str();
    const GLuint shader = gl->glCreateShader(GL_VERTEX_SHADER);
    if (!shader)
        return 0;
    gl->glShaderSource(shader, 1, &text, nullptr);
    gl->glCompileShader(shader);
    GLint ok = 0;
    gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        gl->glDeleteShader(shader);
        return 0;
    }
    const GLuint program = gl->glCreateProgram();
    if (program) {
        gl->glAttachShader(program, shader);
        gl->glBindAttribLocation(program, OffsetAttribute, "Offset");
        gl->glLinkProgram(program);
        gl->glGetProgramiv(program, GL_LINK_STATUS, &ok);
    }
    gl->glDeleteShader(shader);  // kept by the program while it lives
    if (program && !ok) {
        gl->glDeleteProgram(program);
        return 0;
    }
    return program;
}

// The program for the device's states now, made on first use; 0 when it cannot be made.
GLuint ProgramFor(GLDevice *dev) {
    const unsigned key = ProgramKey(dev);
    for (const auto &[k, name] : dev->InstancePrograms)
        if (k == key)
            return name;
    const GLuint name = Compile(dev->gl, key);
    dev->InstancePrograms.emplace_back(key, name);
    return name;
}

} // namespace

void InstancingPrepare(GLDevice *dev) {
    dev->Instancing = false;
    dev->InstancePrograms.clear();
    GLFunctions *gl = dev->gl;
    // MAPFORGE_NO_INSTANCING=1 keeps the copies moved beforehand, for comparing the two ways.
    const char *off = std::getenv("MAPFORGE_NO_INSTANCING");
    if (!gl || (off && *off && *off != '0') || !LoadGLInstancingFunctions(gl))
        return;
    // The program of the lights the editor sets, compiled now to learn that it can be.
    dev->Instancing = ProgramFor(dev) != 0;
}

void InstancingRelease(GLDevice *dev) {
    if (dev->gl && GLCurrentContext() == dev->Context)
        for (const auto &program : dev->InstancePrograms)
            if (program.second)
                dev->gl->glDeleteProgram(program.second);
    dev->InstancePrograms.clear();
    dev->Instancing = false;
}

void DrawInstances(GLMesh *mesh, unsigned subset, GLuint offsets, std::size_t copies) {
    GLDevice *dev = mesh->Device;
    GLFunctions *gl = dev->gl;
    if (!gl || !dev->Instancing || subset >= mesh->Data.NumMaterials || copies == 0)
        return;
    const MeshSubset &s = mesh->Data.Subsets[subset];
    const GLuint program = ProgramFor(dev);
    if (s.IndexCount == 0 || !program)
        return;
    if (mesh->Generation != dev->Generation)
        UploadMesh(mesh);
    BindMeshArrays(dev, mesh->VertexBuffer, mesh->IndexBuffer);
    gl->glUseProgram(program);
    gl->glBindBuffer(GL_ARRAY_BUFFER, offsets);
    gl->glEnableVertexAttribArray(OffsetAttribute);
    gl->glVertexAttribPointer(OffsetAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(D3DXVECTOR3),
                              nullptr);
    gl->glVertexAttribDivisor(OffsetAttribute, 1);
    gl->glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(s.IndexCount),
                                GL_UNSIGNED_INT,
                                reinterpret_cast<void *>(s.FirstIndex * sizeof(std::uint32_t)),
                                static_cast<GLsizei>(copies));
    gl->glVertexAttribDivisor(OffsetAttribute, 0);
    gl->glDisableVertexAttribArray(OffsetAttribute);
    gl->glUseProgram(0);
}
