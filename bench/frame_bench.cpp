// The editor's frame time, off screen, against a baseline in the same process and context:
// maps of 1,000, 8,000 and 64,000 cells, each cell a 12-triangle cube, drawn by the view's
// own DrawFrame (as the window draws it), and by a baseline frame that does what DrawFrame
// does around the cells (clear, camera, overlay, present) but draws all the cells' cubes,
// translated beforehand, as one mesh with one DrawMesh: the same device calls (camera set-up,
// material, vertex arrays, one indexed draw) once instead of once per cell. A third frame
// draws the cells as the view drew them before it kept them in batches: the map's walk, one
// world transform and one DrawMesh per cell.
// Every frame ends with glFinish, so that the time is the drawing's and not just the
// queueing's; a round takes the three kinds of frame in turns, one frame each at a time.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" frame_bench [--cells 1000,8000,64000]
//                                                       [--rounds R] [--min-ms T] [--size WxH]
//
// The window's size (640 x 480) is the default; a small --size leaves out most of the
// rasteriser's work, so what remains is the cost of getting the triangles to OpenGL.
//
// Prints a line per map and round, key=value, then the medians: view_ms, cell_ms (per cell)
// and base_ms per frame, view / base, and the medians of the rounds' own ratios (round_ratio
// view / base, cell_ratio per cell / base), first_ms, the view's first frame after the
// map's load, which fills its batches, and change_ms, the frame after a change of the map,
// which fills them again. The pixel columns count the pixels (overlay rows
// left out) in which the view's picture differs at all from the per-cell picture
// (diff_cell) and from the baseline's (diff_base), and in parentheses those that differ by
// more than 16 in a channel: all three draw the same scene, and translating the vertices on
// the CPU rounds differently from the world matrix, which moves shading steps and a few edge
// pixels. FRAME_BENCH_PICTURES=DIR keeps the pictures of each map there.
//
// A second table per map: load_ms (the map file's load), first_ms and change_ms again,
// edit1_ms and edit1600 (what the next frame does before it draws, CellsPrepare, after one
// cell and after a 40 x 40 square of one layer of the block changed: the regions found
// again and the touched ones built again), pick_us (PickCells per pointer move, at 200
// places over the view) beside walk_pick_us (the list walk it replaced, which must find the
// same cells), inside_ratio and edge_ratio (view / baseline from inside the block and from
// its edge, looking along it), bytes/cell (the process's resident memory after the first
// frame less before it, per cell: the drawing's part, CPU and driver, plus what any first
// frame costs, which dominates small maps). --edits-only leaves out the per-cell and
// baseline frames and the rounds: for a million cells.
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "bench_support.h"
#include "edit/map_changed.h"
#include "edit/map_touches.h"
#include "edit/map_load.h"
#include "map/map_cells.h"
#include "map/map_list.h"
#include "platform/dialogs/dialogs.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/render_state.h"
#include "platform/math/d3dx_math.h"
#include "platform/qt/qt_surface.h"
#include "platform/xfile/mesh_file.h"
#include "view/camera.h"
#include "view/cells.h"
#include "view/pick.h"
#include "view/device.h"
#include "view/fps.h"
#include "view/frame.h"
#include "platform/qt/qt_surfaces.h"
#include "view/render_offscreen.h"
#include "view/startup.h"
#include "view/xfile.h"

namespace {

// A cube of side 10 about the origin: 6 faces of 2 triangles, 4 vertices and one outward
// normal per face, clockwise seen from outside (Direct3D's front faces), one grey material.
const char CubeX[] = R"(xof 0303txt 0032

Mesh {
 24;
 -5.0;-5.0;-5.0;, -5.0;5.0;-5.0;, 5.0;5.0;-5.0;, 5.0;-5.0;-5.0;,
 5.0;-5.0;5.0;, 5.0;5.0;5.0;, -5.0;5.0;5.0;, -5.0;-5.0;5.0;,
 -5.0;-5.0;5.0;, -5.0;5.0;5.0;, -5.0;5.0;-5.0;, -5.0;-5.0;-5.0;,
 5.0;-5.0;-5.0;, 5.0;5.0;-5.0;, 5.0;5.0;5.0;, 5.0;-5.0;5.0;,
 -5.0;5.0;-5.0;, -5.0;5.0;5.0;, 5.0;5.0;5.0;, 5.0;5.0;-5.0;,
 -5.0;-5.0;5.0;, -5.0;-5.0;-5.0;, 5.0;-5.0;-5.0;, 5.0;-5.0;5.0;;
 12;
 3;0,1,2;, 3;0,2,3;, 3;4,5,6;, 3;4,6,7;, 3;8,9,10;, 3;8,10,11;,
 3;12,13,14;, 3;12,14,15;, 3;16,17,18;, 3;16,18,19;, 3;20,21,22;, 3;20,22,23;;
 MeshNormals {
  6;
  0.0;0.0;-1.0;, 0.0;0.0;1.0;, -1.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;-1.0;0.0;;
  12;
  3;0,0,0;, 3;0,0,0;, 3;1,1,1;, 3;1,1,1;, 3;2,2,2;, 3;2,2,2;,
  3;3,3,3;, 3;3,3,3;, 3;4,4,4;, 3;4,4,4;, 3;5,5,5;, 3;5,5,5;;
 }
 MeshMaterialList {
  1;
  12;
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0;;
  Material {
   0.8;0.7;0.5;1.0;;
   0.0;
   0.0;0.0;0.0;;
   0.0;0.0;0.0;;
  }
 }
}
)";

// A block of side s (s^3 >= cells), filled x fastest; every cell holds the cube, no marks.
std::string MakeMap(int cells, int *side) {
    int s = 1;
    while (s * s * s < cells) ++s;
    *side = s;
    std::string text = "XFileName 1 cube.x ChipData ";
    char cell[64];
    for (int i = 0; i < cells; ++i) {
        std::snprintf(cell, sizeof cell, "%03d %03d %03d %03d ", i % s, i / s % s, i / (s * s), 1);
        text += cell;
    }
    text += "-999-999-999-01";
    return text;
}

// The baseline: every cell's cube, translated to the cell, in one mesh of one subset with
// the cube's material; a mesh slot of its own, released with ReleaseMesh.
XFILE BuildBaseline(int *cubes) {
    MeshFile cube{};
    if (!MeshFileRead("data/xfile/cube.x", &cube)) {
        std::fprintf(stderr, "frame_bench: cannot read the cube\n");
        std::exit(1);
    }
    std::vector<MeshVertex> v;
    std::vector<std::uint32_t> idx;
    for (Data *d = HeadData->Next; d != TailData; d = d->Next) {
        if (CellNO(d->Code) != 1) continue;
        const auto base = static_cast<std::uint32_t>(v.size());
        for (std::uint32_t i = 0; i < cube.NumVertices; ++i) {
            MeshVertex m = cube.Vertices[i];
            m.x += static_cast<float>(d->X * LineW);
            m.y += static_cast<float>(d->Y * LineW);
            m.z += static_cast<float>(d->Z * LineW);
            v.push_back(m);
        }
        for (std::uint32_t i = 0; i < cube.NumIndices; ++i) idx.push_back(base + cube.Indices[i]);
    }
    *cubes = static_cast<int>(idx.size() / cube.NumIndices);
    MeshFileFree(&cube);

    MeshFile all{};
    all.NumVertices = static_cast<std::uint32_t>(v.size());
    all.Vertices = new MeshVertex[v.size()];
    std::copy(v.begin(), v.end(), all.Vertices);
    all.NumIndices = static_cast<std::uint32_t>(idx.size());
    all.Indices = new std::uint32_t[idx.size()];
    std::copy(idx.begin(), idx.end(), all.Indices);
    all.NumMaterials = 1;
    all.Subsets = new MeshSubset[1]{{0, all.NumIndices}};
    XFILE b{};
    b.lpMesh = MeshCreate(lpD3DDevice, &all);
    b.NumMaterials = 1;
    b.Materials = new D3DMATERIAL9[1]{Obj[1].Materials[0]};
    b.lpTextures = new GLTexture *[1] {};
    return b;
}

// DrawFrame's steps with the cell walk replaced by one DrawMesh of the baseline.
void BaselineFrame(XFILE *b) {
    DeviceClear(lpD3DDevice, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0);
    SetCamera();
    InputKey(&CameraPos, &RotX, &RotY);

    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 0, 0, 0);
    DeviceSetTransform(lpD3DDevice, D3DTS_WORLD, &world);
    SetRenderStateLighting(true);  // as DrawCells does
    DrawMesh(b);
    SetRenderStateLighting(false);

    GetFPS(&CameraPos);
    DevicePresent(lpD3DDevice);
}

// The cells as DrawFrame drew them before the batches, the rest as the baseline.
void PerCellFrame() {
    DeviceClear(lpD3DDevice, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0);
    SetCamera();
    InputKey(&CameraPos, &RotX, &RotY);

    int i = 0, flag = 0;
    D3DXMATRIX world;
    SetRenderStateLighting(true);
    while (DrawData(&i, &flag, &world)) {
        if (i == 0) {
            i = 1;
            continue;
        }
        DeviceSetTransform(lpD3DDevice, D3DTS_WORLD, &world);
        if (i >= 1 && i <= 3)
            DrawMesh(&Obj[i]);
        if (flag != 0)
            DrawMesh(&Obj[0]);
    }
    SetRenderStateLighting(false);

    GetFPS(&CameraPos);
    DevicePresent(lpD3DDevice);
}

// One frame, ended with glFinish; its time in ms.
template <typename F> double TimeFrame(QOpenGLFunctions_2_1 *gl, F frame) {
    const double t0 = NowMs();
    frame();
    gl->glFinish();
    return NowMs() - t0;
}

// Frames of the three kinds in turn, one of each at a time, until each kind has taken at
// least min_ms (and at least 2 frames): on a shared machine the load changes from one moment
// to the next, and taking turns frame by frame gives the three the same share of it. The
// mean ms per frame of each kind.
template <typename V, typename C, typename B>
void TimeInTurns(QOpenGLFunctions_2_1 *gl, double min_ms, V view, C cell, B base, double *tv,
                 double *tc, double *tb) {
    int n = 0;
    *tv = *tc = *tb = 0;
    do {
        *tv += TimeFrame(gl, view);
        *tc += TimeFrame(gl, cell);
        *tb += TimeFrame(gl, base);
        ++n;
    } while (n < 2 || *tv < min_ms || *tc < min_ms || *tb < min_ms);
    *tv /= n;
    *tc /= n;
    *tb /= n;
}

// Pixels that differ between two pictures by more than tolerance in a colour channel, below
// the overlay's two lines of text.
long DiffPixels(const QImage &a, const QImage &b, int tolerance) {
    long n = 0;
    for (int y = 40; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++n;
        }
    return n;
}


// The process's resident memory in bytes.
double RssBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The pick as it was before the regions: every cell's box met with the ray, in list order.
const Data *ListWalkPick(const D3DXVECTOR3 &eye, const D3DXVECTOR3 &dir, float reach, int linew) {
    const float half = std::fabs(static_cast<float>(linew)) / 2;
    const float o[3] = {eye.x, eye.y, eye.z}, d[3] = {dir.x, dir.y, dir.z};
    const Data *found = nullptr;
    float best = reach;
    for (const Data *cell = HeadData->Next; cell != TailData; cell = cell->Next) {
        const int g[3] = {cell->X, cell->Y, cell->Z};
        float tmin = -std::numeric_limits<float>::infinity();
        float tmax = std::numeric_limits<float>::infinity();
        int axis = -1;
        bool miss = false;
        for (int a = 0; a < 3 && !miss; a++) {
            const float c = static_cast<float>(static_cast<std::int64_t>(g[a]) * linew);
            const float rel = o[a] - c;
            if (d[a] == 0) {
                miss = std::fabs(rel) > half;
                continue;
            }
            float t1 = (-half - rel) / d[a], t2 = (half - rel) / d[a];
            if (t1 > t2)
                std::swap(t1, t2);
            if (t1 > tmin) {
                tmin = t1;
                axis = a;
            }
            tmax = std::min(tmax, t2);
        }
        if (miss || axis < 0 || tmin > tmax || tmin < 0 || tmin >= best)
            continue;
        best = tmin;
        found = cell;
    }
    return found;
}

// The rebuild a change costs the next frame: the cells of a w x w square of one layer of the
// block (w = 1: one cell) take slot 2, which has no mesh, so that they vanish; then what the
// next frame does about it before it draws (CellsPrepare). Inside the block every region
// it touches is full. The edit itself (the list's search) is not counted, only the
// drawing's part; the cells get their code back after.
double ChangeMs(int w, int y) {
    std::vector<Data *> cells;
    for (Data *d = HeadData->Next; d != TailData; d = d->Next)
        if (d->Y == y && d->X < w && d->Z < w)
            cells.push_back(d);
    // Each recode told as the edits tell theirs (edit/map_touches.h).
    for (Data *d : cells) {
        d->Code = 2;
        MapTouchRecoded(d);
    }
    MapChanged();
    const double t0 = NowMs();
    CellsPrepare();
    const double ms = NowMs() - t0;
    for (Data *d : cells) {
        d->Code = 1;
        MapTouchRecoded(d);
    }
    MapChanged();
    CellsPrepare();
    return ms;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<int> sizes = {1000, 8000, 64000};
    int rounds = 5;
    double min_ms = 300;
    int width = 640, height = 480;
    bool editsOnly = false;
    for (int i = 1; i < argc; i++)
        if (std::string(argv[i]) == "--edits-only") {
            // Leaves out the per-cell and baseline frames and the rounds, which a map of a
            // million cells makes too slow and too large to be worth it.
            editsOnly = true;
            for (int j = i; j + 1 < argc; j++)
                argv[j] = argv[j + 1];
            argc--;
            break;
        }
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i];
        if (k == "--cells") {
            sizes.clear();
            for (const char *p = argv[i + 1]; *p;) {
                sizes.push_back(std::atoi(p));
                while (*p && *p != ',') ++p;
                if (*p == ',') ++p;
            }
        } else if (k == "--rounds") {
            rounds = std::atoi(argv[i + 1]);
        } else if (k == "--size") {
            if (std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2 || width < 64 || height < 64) {
                std::fprintf(stderr, "frame_bench: --size WxH, at least 64x64\n");
                return 2;
            }
        } else if (k == "--min-ms") {
            min_ms = std::atof(argv[i + 1]);
        } else {
            std::fprintf(stderr, "frame_bench: unknown option %s\n", argv[i]);
            return 2;
        }
    }

    char dir[] = "/tmp/frame_bench.XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        std::perror("frame_bench: temp dir");
        return 1;
    }
    if (std::system("mkdir -p data/xfile") != 0) return 1;
    WriteText("data/xfile/cube.x", CubeX);

    UseViewSurfaceFormat();
    QApplication app(argc, argv);
    SetDialogBackend(&SilentDialogs);
    if (!OffscreenOpen(width, height)) {
        std::fprintf(stderr, "frame_bench: no OpenGL (run under xvfb-run)\n");
        return 1;
    }
    StartUpAfterDevice();
    SetDialogBackend(&SilentDialogs);
    auto *gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(QOpenGLContext::currentContext());
    if (!gl) {
        std::fprintf(stderr, "frame_bench: no OpenGL 2.1 functions\n");
        return 1;
    }
    std::printf("# renderer: %s\n", reinterpret_cast<const char *>(gl->glGetString(GL_RENDERER)));

    int status = 0;
    struct Row {
        int cells;
        double view, cell, base;
        // medians of the rounds' ratios: the frames of a round share its load
        double ratio, cell_ratio;
        double first, change;
        long diff_cell, diff_cell16, diff_base, diff_base16;
        double load_ms, edit1, edit1600, pick_us, walk_us, inside, edge, bytes_cell;
    };
    std::vector<Row> rows;
    for (int cells : sizes) {
        int side = 0;
        std::string name = "map_" + std::to_string(cells) + ".txt";
        WriteText(name, MakeMap(cells, &side));
        ReleaseCells();
        const double t_load = NowMs();
        LoadMapFile(name.c_str());
        const double load_ms = NowMs() - t_load;
        const double rss_map = RssBytes();
        if (!Obj[1].lpMesh) {
            std::fprintf(stderr, "frame_bench: the cube did not load\n");
            return 1;
        }
        // Looking down on the block from in front of it and above its middle.
        float c = side * LineW / 2.0f;
        CameraPos = {c, c + 0.6f * c + 40, -0.9f * c - 60};
        RotX = 30;
        RotY = 0;
        // The view's first frame after the load, which builds its regions: first_ms, and the
        // memory the drawing took for it.
        const double t_first = NowMs();
        OffscreenFrame();
        gl->glFinish();
        const double first_ms = NowMs() - t_first;
        const double bytes_cell = (RssBytes() - rss_map) / cells;
        // ...and the frame after a change announced that touched no region.
        MapChanged();
        const double t_change = NowMs();
        OffscreenFrame();
        gl->glFinish();
        const double change_ms = NowMs() - t_change;

        std::fprintf(stderr, "frame_bench: %d cells: load %.0f ms, first frame %.0f ms\n", cells,
                     load_ms, first_ms);
        // A change of one cell and one of a 40 x 40 square (1,600 cells; the whole layer of a
        // smaller block), in layers about the middle: the medians of 5 each.
        std::vector<double> e1, e1600;
        for (int k = 0; k < 5; k++) {
            e1.push_back(ChangeMs(1, side / 2 - k));
            e1600.push_back(ChangeMs(std::min(side, 40), side / 2 - k));
        }

        // The pick per pointer move, at 200 places over the view, against the list walk; the
        // two must find the same cells.
        double pick_us = 0, walk_us = 0;
        {
            SetCamera();
            std::vector<D3DXVECTOR3> dirs;
            std::vector<float> reach;
            for (int k = 0; k < 200; k++) {
                D3DXVECTOR3 dir;
                reach.push_back(PickRay(RotX, RotY, static_cast<float>(k * 37 % width),
                                        static_cast<float>(k * 53 % height), width, height, &dir));
                dirs.push_back(dir);
            }
            PickResult r = {};
            PickCells(CameraPos, dirs[0], reach[0], LineW, &r);  // the index, built once
            std::vector<const Data *> found;
            double t0 = NowMs();
            for (int k = 0; k < 200; k++) {
                PickCells(CameraPos, dirs[k], reach[k], LineW, &r);
                found.push_back(r.Cell);
            }
            pick_us = (NowMs() - t0) * 1000 / 200;
            const int walks = cells >= 500000 ? 10 : 200;
            t0 = NowMs();
            for (int k = 0; k < walks; k++)
                if (ListWalkPick(CameraPos, dirs[k], reach[k], LineW) != found[k]) {
                    std::fprintf(stderr, "frame_bench: the pick and the walk differ at %d\n", k);
                    status = 1;
                }
            walk_us = (NowMs() - t0) * 1000 / walks;
        }

        if (editsOnly) {
            rows.push_back({cells, 0, 0, 0, 0, 0, first_ms, change_ms, 0, 0, 0, 0, load_ms,
                            Median(e1), Median(e1600), pick_us, walk_us, 0, 0, bytes_cell});
            continue;
        }
        int cubes = 0;
        XFILE b = BuildBaseline(&cubes);
        if (cubes != cells) {
            std::fprintf(stderr, "frame_bench: baseline has %d cubes for %d cells\n", cubes, cells);
            status = 1;
        }
        QImage view_img = OffscreenImage();
        PerCellFrame();
        QImage cell_img = OffscreenImage();
        BaselineFrame(&b);
        QImage base_img = OffscreenImage();
        if (const char *keep = std::getenv("FRAME_BENCH_PICTURES")) {
            const QString n = QString::number(cells) + ".png";
            view_img.save(QString::fromLocal8Bit(keep) + "/view_" + n);
            cell_img.save(QString::fromLocal8Bit(keep) + "/cell_" + n);
            base_img.save(QString::fromLocal8Bit(keep) + "/base_" + n);
        }

        std::vector<double> v, cs, bs, ratios, cell_ratios;
        for (int r = 0; r < rounds; ++r) {
            double tv, tc, tb;
            TimeInTurns(
                gl, min_ms, [] { OffscreenFrame(); }, [] { PerCellFrame(); },
                [&] { BaselineFrame(&b); }, &tv, &tc, &tb);
            v.push_back(tv);
            cs.push_back(tc);
            bs.push_back(tb);
            ratios.push_back(tv / tb);
            cell_ratios.push_back(tc / tb);
            std::printf("cells=%d round=%d view_ms=%.3f cell_ms=%.3f base_ms=%.3f ratio=%.2f "
                        "cell_ratio=%.2f\n",
                        cells, r + 1, tv, tc, tb, tv / tb, tc / tb);
            std::fflush(stdout);
        }
        // From inside the block (its middle, looking along it and a little aside) and from its
        // edge (a step outside the corner of its near face, halfway up, looking along its
        // side): the view against the baseline (which draws everything) from the same camera,
        // medians of the rounds' ratios.
        const float mid = (side - 1) * LineW / 2.0f;
        const struct {
            D3DXVECTOR3 pos;
            float rotx, roty;
        } views[] = {{{mid, mid, mid}, 10, 30}, {{-LineW * 1.0f, mid, -LineW * 1.0f}, 0, 0}};
        double along[2];
        for (int w = 0; w < 2; w++) {
            CameraPos = views[w].pos;
            RotX = views[w].rotx;
            RotY = views[w].roty;
            std::vector<double> rs;
            for (int r = 0; r < rounds; ++r) {
                double tv = 0, tb = 0;
                int n = 0;
                do {
                    tv += TimeFrame(gl, [] { OffscreenFrame(); });
                    tb += TimeFrame(gl, [&] { BaselineFrame(&b); });
                    ++n;
                } while (n < 2 || tv < min_ms || tb < min_ms);
                rs.push_back(tv / tb);
            }
            along[w] = Median(rs);
        }
        rows.push_back({cells, Median(v), Median(cs), Median(bs), Median(ratios),
                        Median(cell_ratios), first_ms, change_ms, DiffPixels(view_img, cell_img, 0),
                        DiffPixels(view_img, cell_img, 16), DiffPixels(view_img, base_img, 0),
                        DiffPixels(view_img, base_img, 16), load_ms, Median(e1), Median(e1600),
                        pick_us, walk_us, along[0], along[1], bytes_cell});
        ReleaseMesh(&b);
    }
    std::printf("\n%8s %10s %10s %10s %7s %12s %11s %9s %10s %16s %16s\n", "cells", "view_ms",
                "cell_ms", "base_ms", "ratio", "round_ratio", "cell_ratio", "first_ms",
                "change_ms", "diff_cell(>16)", "diff_base(>16)");
    for (const Row &r : rows) {
        if (r.base == 0)
            continue;
        char dc[32], db[32];
        std::snprintf(dc, sizeof dc, "%ld(%ld)", r.diff_cell, r.diff_cell16);
        std::snprintf(db, sizeof db, "%ld(%ld)", r.diff_base, r.diff_base16);
        std::printf("%8d %10.3f %10.3f %10.3f %7.2f %12.2f %11.2f %9.1f %10.1f %16s %16s\n",
                    r.cells, r.view, r.cell, r.base, r.view / r.base, r.ratio, r.cell_ratio,
                    r.first, r.change, dc, db);
    }
    std::printf("\n%8s %9s %9s %10s %11s %9s %10s %13s %11s %11s %10s\n", "cells", "load_ms",
                "first_ms", "change_ms", "edit1_ms", "edit1600", "pick_us", "walk_pick_us",
                "inside_ratio", "edge_ratio", "bytes/cell");
    for (const Row &r : rows)
        std::printf("%8d %9.1f %9.1f %10.1f %11.2f %9.2f %10.1f %13.1f %11.2f %11.2f %10.0f\n",
                    r.cells, r.load_ms, r.first, r.change, r.edit1, r.edit1600, r.pick_us,
                    r.walk_us, r.inside, r.edge, r.bytes_cell);

    ShutDown();
    OffscreenClose();
    std::string rm = std::string("rm -rf ") + dir;
    if (std::system(rm.c_str()) != 0) status = 1;
    return status;
}
