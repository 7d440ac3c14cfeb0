#include "platform/files/work_folder.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path FromQt(const QString &s) { return fs::path(s.toStdString()); }

bool HasMeshFolder(const fs::path &dir) {
    std::error_code ec;
    return fs::is_directory(dir / "data" / "xfile", ec);
}

// A desktop menu starts programs in the home folder (some in the root); neither is a map
// folder unless it has meshes. Any other folder is taken as the user's choice, as before.
bool StartFolderUseful() {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec)
        return false;
    if (HasMeshFolder(cwd))
        return true;
    if (cwd == cwd.root_path())
        return false;
    return !fs::equivalent(cwd, FromQt(QDir::homePath()), ec);
}

// The copy goes to a temporary folder beside the target and is renamed into place, so an
// interrupted first start leaves no half-filled folder that later starts would take as made.
// Without samples nothing is made: an empty folder would never be filled by a later install.
bool MakeFromSamples(const fs::path &folder, const std::string &samples) {
    std::error_code ec;
    if (!fs::is_directory(samples, ec)) {
        std::fprintf(stderr, "mapforge: no sample folder %s to make %s from\n", samples.c_str(),
                     folder.c_str());
        return false;
    }
    fs::create_directories(folder.parent_path(), ec);
    const fs::path pattern = folder.parent_path() / ".mapforge-XXXXXX";
    QTemporaryDir stage(QString::fromStdString(pattern.string()));
    if (!stage.isValid()) {
        std::fprintf(stderr, "mapforge: cannot make %s: %s\n", folder.c_str(),
                     stage.errorString().toLocal8Bit().constData());
        return false;
    }
    const fs::path staged = FromQt(stage.path());
    fs::copy(samples, staged, fs::copy_options::recursive, ec);
    if (ec) {
        std::fprintf(stderr, "mapforge: cannot copy the samples from %s: %s\n", samples.c_str(),
                     ec.message().c_str());
        return false;
    }
    fs::rename(staged, folder, ec);
    if (!ec) {
        stage.setAutoRemove(false);
        return true;
    }
    // Another editor started at the same moment may have made it first.
    return fs::is_directory(folder);
}

} // namespace

std::string UserWorkFolder() {
    fs::path base = FromQt(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // Qt takes a relative XDG_DATA_HOME as it is; the XDG rule is to ignore it.
    if (!base.is_absolute())
        base = FromQt(QDir::homePath()) / ".local/share";
    return (base / "mapforge").string();
}

std::string SampleFolder(const std::string &exe_dir) {
    return (fs::path(exe_dir) / MAPFORGE_SAMPLES_FROM_BIN).lexically_normal().string();
}

WorkFolderChoice EnterWorkFolder(const char *workdir, const std::string &samples) {
    std::error_code ec;
    if (workdir) {
        fs::current_path(workdir, ec);
        if (ec)
            return {false, false, std::string("cannot work in ") + workdir + ": " + ec.message()};
        return {true, true, {}};
    }
    if (StartFolderUseful())
        return {true, false, {}};
    const std::string user = UserWorkFolder();
    if (!fs::is_directory(user, ec) && !MakeFromSamples(user, samples)) {
        std::fputs("mapforge: working in the current folder\n", stderr);
        return {true, false, {}};
    }
    fs::current_path(user, ec);
    if (ec)
        return {false, false, "cannot work in " + user + ": " + ec.message()};
    return {true, true, {}};
}
