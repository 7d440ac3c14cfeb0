/*
 * Keeps the recent files list between runs: loading and saving share one QSettings object and
 * convert each path between Qt's strings and the file system's own bytes.
 */
#include "platform/qt/qt_settings.h"

#include <QFile>
#include <QSettings>
#include <QStringList>

static QSettings &Settings() {
    // Built on first use and shared afterwards. Both names decide where the settings are stored,
    // so changing either leaves lists already saved unread.
    static QSettings settings(QStringLiteral("mapforge"), QStringLiteral("mapforge"));
    return settings;
}

static std::vector<std::string> LoadRecent() {
    std::vector<std::string> out;
    for (const QString &p : Settings().value(QStringLiteral("recentFiles")).toStringList())
        out.push_back(QFile::encodeName(p).toStdString());
    return out;
}

static void SaveRecent(const std::vector<std::string> &paths) {
    QStringList list;
    for (const std::string &p : paths)
        list.push_back(QFile::decodeName(QByteArray::fromStdString(p)));
    Settings().setValue(QStringLiteral("recentFiles"), list);
    // Written now: an editor that is killed keeps what it had opened.
    Settings().sync();
}

const RecentFilesStore *QtRecentFilesStore() {
    static const RecentFilesStore store = {LoadRecent, SaveRecent};
    return &store;
}
