// The GL device's programs: the game's own when one is set, else the generated fixed-function ones.
#include "host/gpu/GlDevice.h"

namespace host::gpu {

// Hands the work to GlPackageProgram::Create, which clears the out pointer first and fills error
// when a stage fails to compile or link.
Result GlDevice::CreateProgram(const char* vertex, const char* fragment,
                               const std::vector<std::string>& attributes, Program** out,
                               ProgramError& error) {
    return GlPackageProgram::Create(this, vertex, fragment, attributes, out, error);
}

// Null is accepted: it drops the game's program, so later draws use the generated ones.
Result GlDevice::SetProgram(Program* program) {
    // Only this device's programs can be set.
    GlPackageProgram* own = nullptr;
    // The pointer is only compared with the known programs, so a foreign one is refused without
    // being dereferenced.
    for (GlPackageProgram* made : packagePrograms)
        if (static_cast<Program*>(made) == program) own = made;
    if (program && !own) return INVALIDCALL;
    if (own) own->AddRef();
    packageProgram = Ref<GlPackageProgram>(own);
    if (own && own->ReadsWindowPosition()) dirty |= DIRTY_FRAMEBUFFER; // may need the back buffer's texture
    return OK;
}

// Called by the program's destructor while its name is still valid. Clearing programInUse matters
// because GL may hand a deleted name out again, and UseProgramName would then skip a switch it
// needs.
void GlDevice::ForgetProgram(GlPackageProgram* program) {
    packagePrograms.erase(program);
    if (programInUse == program->Name()) programInUse = 0;
}

void GlDevice::ProgramInUse(GLuint name) {
    programInUse = name;
    programs.Unbind();
}

void GlDevice::UseProgramName(GLuint name) {
    if (programInUse == name) return;
    glUseProgram(name);
    programInUse = name;
}

bool GlDevice::UseDrawProgram() {
    if (packageProgram) {
        // glUniform calls write to the current program, so it has to be made current before the
        // two uploads.
        UseProgramName(packageProgram->Name());
        packageProgram->UploadFixup(uniforms.fixup, uniforms.viewportVersion);
        // Only the low byte of the reference counts: 0x1FF is tested as 255.
        packageProgram->UploadAlphaTest(AlphaTestFunction(),
                                        static_cast<uint8_t>(shadow.render[RS_ALPHAREF] & 0xFF));
        return true;
    }
    // The generated programs make themselves current; they only need to know when another was.
    if (programInUse != 0) programs.Unbind();
    programInUse = 0;
    if (programs.Use(ProgramKey(runColours), uniforms)) return true;
    std::string line = "Fixed-function program failed: " + programs.LastError() + "\n";
    ReportMessage(line.c_str());
    return false;
}

// The values go straight into the set program's own uniforms, so they stay with that program when
// another is set.
Result GlDevice::WriteConstants(bool vertexStage, uint32_t start, GlPackageProgram::Registers kind,
                                const void* data, uint32_t count) {
    if (!packageProgram) return INVALIDCALL;
    UseProgramName(packageProgram->Name());
    return packageProgram->Write(vertexStage, start, kind, data, count);
}

Result GlDevice::SetProgramConstantF(bool vertexStage, uint32_t start, const float* data, uint32_t count) {
    return WriteConstants(vertexStage, start, GlPackageProgram::Registers::Float, data, count);
}

Result GlDevice::SetProgramConstantI(bool vertexStage, uint32_t start, const int32_t* data, uint32_t count) {
    return WriteConstants(vertexStage, start, GlPackageProgram::Registers::Int, data, count);
}

Result GlDevice::SetProgramConstantB(bool vertexStage, uint32_t start, const int32_t* data, uint32_t count) {
    return WriteConstants(vertexStage, start, GlPackageProgram::Registers::Bool, data, count);
}

} // namespace host::gpu
