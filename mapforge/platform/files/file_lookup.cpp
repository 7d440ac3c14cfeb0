#include "platform/files/file_lookup.h"

#include "platform/files/folder_list.h"
#include "platform/files/name_text.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

namespace {

// Set at start-up, before the first mesh is read; kept for the whole run.
std::string LookupFolder;

bool IsFile(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == S_IFREG;
}

// Code page 932 lead bytes: each is followed by a second byte that may be any of 0x40..0xFC,
// '\' (0x5C) included.
bool IsCp932Lead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool IsCp932Name(const std::string &name) {
    std::string ignored;
    return !IsUtf8(name) && Cp932ToUtf8(name, &ignored);
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool SameIgnoringAsciiCase(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); i++)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// The last component's folder ("." when there is none) and the component.
void SplitLast(const std::string &path, std::string *folder, std::string *base) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *folder = ".";
        *base = path;
    } else {
        *folder = slash == 0 ? "/" : path.substr(0, slash);
        *base = path.substr(slash + 1);
    }
}

// Only the last component is matched loosely: the folders of the map layout are the
// program's own and are spelt as it spells them.
bool FindIgnoringCase(const std::string &path, std::string *found) {
    std::string folder, base;
    SplitLast(path, &folder, &base);
    if (base.empty()) return false;
    const std::string want = NameToUtf8(base);
    for (const std::string &entry : PlainFilesOf(folder)) {
        if (!SameIgnoringAsciiCase(NameToUtf8(entry), want)) continue;
        const std::string candidate = path.substr(0, path.size() - base.size()) + entry;
        if (IsFile(candidate)) {
            *found = candidate;
            return true;
        }
    }
    return false;
}

} // namespace

std::string SlashedName(const std::string &name) {
    std::string out = name;
    const bool cp932 = IsCp932Name(name);
    for (std::size_t i = 0; i < out.size(); i++) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (cp932 && IsCp932Lead(c)) {
            i++; // its second byte is part of the character
        } else if (c == '\\') {
            out[i] = '/';
        }
    }
    return out;
}

bool NameStaysInside(const std::string &name) {
    const std::string path = SlashedName(name);
    if (path.empty() || path[0] == '/') return false;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return false;
    long depth = 0;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            depth++;
        }
        start = end + 1;
    }
    return true;
}

void SetLookupFolder(const std::string &folder) { LookupFolder = folder; }

const std::string &GetLookupFolder() { return LookupFolder; }

bool ResolveFileName(const char *name, char *out, std::size_t size) {
    std::string slashed = SlashedName(name);
    // The folder goes before the name only once the name is slashed and converted: the
    // folder's own bytes are not the name's code page.
    const std::string base =
        !LookupFolder.empty() && !slashed.empty() && slashed[0] != '/' ? LookupFolder + "/" : "";
    slashed = base + slashed;
    if (slashed.size() + 1 > size) return false;
    std::memcpy(out, slashed.c_str(), slashed.size() + 1);
    if (slashed.empty()) return false;

    std::vector<std::string> forms = {slashed};
    std::string utf8;
    if (IsCp932Name(name) && Cp932ToUtf8(name, &utf8)) forms.push_back(base + SlashedName(utf8));

    std::string found;
    for (const std::string &form : forms)
        if (IsFile(form)) {
            found = form;
            break;
        }
    for (std::size_t k = 0; found.empty() && k < forms.size(); k++)
        FindIgnoringCase(forms[k], &found);
    if (found.empty() || found.size() + 1 > size) return false;
    std::memcpy(out, found.c_str(), found.size() + 1);
    return true;
}
