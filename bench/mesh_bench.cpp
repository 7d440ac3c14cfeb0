// Reading X files: the reader on one large sound mesh, and the refusal of files that declare
// counts no file of their size can hold or more than the reader's budget (a small compressed
// file of eight million vertices and faces of repeated lines; a 200 MB text mesh). Each
// refusal runs in a child process of its own, so that its peak memory is its own; a child
// that reads nothing gives the baseline.
//
//   mesh_bench [--vertices N] [--dir DIR]
//
// Prints key=value lines:
//   case=sound bytes read=0|1 read_ms
//   case=NAME bytes refused=0|1 ms maxrss_mb grow_mb (grow: over the baseline child)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/xfile/mesh_file.h"
#include "support/mszip_writer.h"

namespace {

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void WriteFile(const std::string &path, const std::string &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fclose(f);
}

// A strip of triangles with n vertices, one material, in the text form.
std::string SoundMesh(int n) {
    std::string s = "xof 0302txt 0064\nMesh strip {\n " + std::to_string(n) + ";\n";
    char line[96];
    for (int i = 0; i < n; i++) {
        std::snprintf(line, sizeof line, " %.6f;%.6f;%.6f;%c\n", i * 0.001, (i % 100) * 0.5,
                      (i % 7) * 1.25, i + 1 < n ? ',' : ';');
        s += line;
    }
    s += " " + std::to_string(n - 2) + ";\n";
    for (int i = 0; i + 2 < n; i++) {
        std::snprintf(line, sizeof line, " 3;%d,%d,%d;%c\n", i, i + 1, i + 2, i + 3 < n ? ',' : ';');
        s += line;
    }
    s += " MeshMaterialList {\n  1;\n  1;\n  0;;\n  Material {\n   1.0;0.0;0.0;1.0;;\n   0.0;\n"
         "   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n  }\n }\n}\n";
    return s;
}

std::string Word(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Dword(std::uint32_t v) { return Word(v & 0xFFFF) + Word(v >> 16); }
std::string BinName(const std::string &n) { return Word(1) + Dword(static_cast<std::uint32_t>(n.size())) + n; }

// One MSZIP block (the hostile bodies are small).
std::string Mszip(const char *header, const std::string &body) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string packed(deflateBound(&zs, body.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.data()));
    zs.avail_in = static_cast<uInt>(body.size());
    zs.next_out = reinterpret_cast<Bytef *>(packed.data());
    zs.avail_out = static_cast<uInt>(packed.size());
    deflate(&zs, Z_FINISH);
    packed.resize(packed.size() - zs.avail_out);
    deflateEnd(&zs);
    return std::string(header) + Dword(static_cast<std::uint32_t>(body.size() + 16)) +
           Word(static_cast<unsigned>(body.size())) + Word(static_cast<unsigned>(packed.size() + 2)) +
           "CK" + packed;
}

// A mesh body of n vertices and n faces, each the same line.
std::string RepeatedBody(std::uint32_t n, const std::string &vertex, const std::string &face) {
    std::string s;
    s.reserve(static_cast<std::size_t>(n) * (vertex.size() + face.size() + 4) + 64);
    s += "Mesh m {\n" + std::to_string(n) + ";\n";
    for (std::uint32_t i = 0; i < n; i++) s += vertex + (i + 1 < n ? ",\n" : ";\n");
    s += std::to_string(n) + ";\n";
    for (std::uint32_t i = 0; i < n; i++) s += face + (i + 1 < n ? ",\n" : ";\n");
    return s + "}\n";
}


struct Child {
    bool refused;
    double ms;
    long maxrss_kb;
};

// Reads the file (or nothing, for a null path) in a child process.
Child InChild(const char *path) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Child c{false, 0, 0};
        if (path) {
            const double t0 = NowMs();
            MeshFile m;
            c.refused = !MeshFileRead(path, &m);
            c.ms = NowMs() - t0;
            MeshFileFree(&m);
        }
        if (write(fds[1], &c, sizeof c) != sizeof c) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    Child c{false, 0, 0};
    if (read(fds[0], &c, sizeof c) != sizeof c) c.ms = -1;
    close(fds[0]);
    int status;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    c.maxrss_kb = usage.ru_maxrss;
    return c;
}

} // namespace

int main(int argc, char **argv) {
    int vertices = 300000;
    std::string dir = "/tmp";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--vertices") == 0) vertices = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--dir") == 0) dir = argv[i + 1];
    }
    dir += "/mesh_bench_" + std::to_string(getpid());
    if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) return 1;

    {
        const std::string sound = SoundMesh(vertices);
        const std::string path = dir + "/sound.x";
        WriteFile(path, sound);
        const double t0 = NowMs();
        MeshFile m;
        const bool read = MeshFileRead(path.c_str(), &m);
        const double t1 = NowMs();
        MeshFileFree(&m);
        std::printf("case=sound bytes=%zu read=%d read_ms=%.1f\n", sound.size(), read, t1 - t0);
    }

    const std::string huge_text = "Mesh m {\n 2000000000;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;;\n"
                                  " 2000000000;\n 3;0,1,2;;\n}\n";
    const std::string huge_binary = BinName("Mesh") + BinName("m") + Word(0x0a) + Word(6) +
                                    Dword(1) + Dword(2000000000) + Word(7) + Dword(3) +
                                    Dword(0) + Dword(0) + Dword(0);
    const struct {
        const char *name;
        std::string bytes;
    } hostile[] = {
        {"tzip_8e6_repeated", MszipCompress("xof 0302tzip0032", RepeatedBody(8000000, "0;0;0;", "3;0,0,0;"))},
        {"text_200mb", "xof 0302txt 0032\n" + RepeatedBody(4800000, " 0.000000;0.000000;0.000000;", " 3;0,0,0;")},
        {"text_2e9", "xof 0302txt 0064\n" + huge_text},
        {"text_1.8e8", "xof 0302txt 0064\nMesh m {\n 180000000;\n 0.0;0.0;0.0;;\n 1;\n 3;0,0,0;;\n}\n"},
        {"tzip_2e9", Mszip("xof 0302tzip0032", huge_text)},
        {"binary_2e9", "xof 0302bin 0032" + huge_binary},
        {"bzip_2e9", Mszip("xof 0302bzip0032", huge_binary)},
    };
    const Child base = InChild(nullptr);
    std::printf("case=baseline maxrss_mb=%.1f\n", base.maxrss_kb / 1024.0);
    for (const auto &h : hostile) {
        const std::string path = dir + "/" + h.name + ".x";
        WriteFile(path, h.bytes);
        const Child c = InChild(path.c_str());
        std::printf("case=%s bytes=%zu refused=%d ms=%.3f maxrss_mb=%.1f grow_mb=%.1f\n", h.name,
                    h.bytes.size(), c.refused, c.ms, c.maxrss_kb / 1024.0,
                    (c.maxrss_kb - base.maxrss_kb) / 1024.0);
    }
    return std::system(("rm -rf '" + dir + "'").c_str()) == 0 ? 0 : 1;
}
