// choices.cpp - the choices of the last match (the sides, the computer
// players, the winning score and the start-position mode), kept between
// runs in a small text file and offered again at the next start.
//
// Whatever the file holds, a start goes on: a file that is missing,
// unreadable, larger than a choices file can be, garbled or out of range
// gives the defaults and one line on standard error. The file is written
// whole or not at all: a new file beside it, flushed to the disk, then
// renamed over it, so a game killed while writing leaves the old one.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "choices.h"
#include "select_scene.h"

enum { NO_SIDE = 4, MAX_SCORE = 20, MAX_FILE = 4096 };

const choices default_choices = {{4, 4, 4, 4, 4, 4, 4, 4}, {}, 3, false};
choices kept_choices = default_choices;
std::string choices_folder;

static const char FILE_NAME[] = "choices";

std::string find_choices_folder()
{
    // relative folders are ignored, as the XDG base directory rules ask
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/detonix";
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config/detonix";
    return "";
}

static std::string choices_path() { return choices_folder + "/" + FILE_NAME; }

// ------------------------------------------------------------- the text

std::string format_choices(const choices &c)
{
    std::string text = "# Detonix: the choices of the last match, offered at the next start\n";
    text += "winning-score " + std::to_string(c.winingscore) + "\n";
    text += c.randompos ? "start-positions random\n" : "start-positions regular\n";
    text += "sides";
    for (int side : c.side)
        text += " " + std::to_string(side);
    text += "\ncomputers";
    for (bool computer : c.computer)
        text += computer ? " 1" : " 0";
    return text + "\n";
}

// A whole number of one or two digits in lo..hi.
static bool number_in(const std::string &word, int lo, int hi, int &value)
{
    if (word.empty() || word.size() > 2)
        return false;
    value = 0;
    for (char ch : word) {
        if (ch < '0' || ch > '9')
            return false;
        value = value * 10 + (ch - '0');
    }
    return value >= lo && value <= hi;
}

static std::vector<std::string> words_of(const std::string &line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        size_t start = line.find_first_not_of(" \t\r", at);
        if (start == std::string::npos)
            break;
        size_t end = line.find_first_of(" \t\r", start);
        if (end == std::string::npos)
            end = line.size();
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

bool parse_choices(const std::string &text, choices &out, std::string &why)
{
    for (unsigned char ch : text)
        if ((ch < ' ' && ch != '\n' && ch != '\t' && ch != '\r') || ch > '~') {
            why = "not text";
            return false;
        }
    choices c = default_choices;
    bool seen[4] = {};
    static const char *const keys[4] = {"winning-score", "start-positions", "sides", "computers"};
    size_t at = 0;
    for (int line_no = 1; at < text.size(); line_no++) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::vector<std::string> words = words_of(text.substr(at, end - at));
        at = end + 1;
        if (words.empty() || words[0][0] == '#')
            continue;
        int k = 0;
        while (k < 4 && words[0] != keys[k])
            k++;
        std::string where = "line " + std::to_string(line_no);
        if (k == 4) {
            why = where + " is not a choice";
            return false;
        }
        if (seen[k]) {
            why = where + " gives " + keys[k] + " twice";
            return false;
        }
        seen[k] = true;
        size_t values = words.size() - 1;
        bool ok = values == (k < 2 ? 1u : 8u);
        if (ok && k == 0)
            ok = number_in(words[1], 1, MAX_SCORE, c.winingscore);
        if (ok && k == 1) {
            ok = words[1] == "regular" || words[1] == "random";
            c.randompos = words[1] == "random";
        }
        for (int i = 0; ok && k == 2 && i < 8; i++)
            ok = number_in(words[1 + i], 0, 8, c.side[i]);
        for (int i = 0; ok && k == 3 && i < 8; i++) {
            int flag = 0;
            ok = number_in(words[1 + i], 0, 1, flag);
            c.computer[i] = flag == 1;
        }
        if (!ok) {
            why = where + ": " + keys[k] + " out of range";
            return false;
        }
    }
    for (int k = 0; k < 4; k++)
        if (!seen[k]) {
            why = std::string("no ") + keys[k];
            return false;
        }
    // what a confirmed side selection can never leave
    for (int i = 0; i < 8; i++) {
        for (int j = 0; j < i; j++)
            if (c.side[i] != NO_SIDE && c.side[i] == c.side[j]) {
                why = "two places on one side";
                return false;
            }
        if (c.computer[i] && (i == 0 || c.side[i] != NO_SIDE)) {
            why = "place " + std::to_string(i + 1) + " cannot be that computer player";
            return false;
        }
    }
    out = c;
    return true;
}

// ------------------------------------------------------------- the file

// Reads the file, at most MAX_FILE bytes of it; false and why otherwise.
static bool read_choices_file(const std::string &path, std::string &text, std::string &why)
{
    // not blocking: a FIFO put in the file's place must not hold the start up
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ENOENT ? "no choices kept yet" : std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        why = "not a regular file";
    char chunk[MAX_FILE + 1];
    size_t got = 0;
    while (ok && got < sizeof chunk) {
        ssize_t n = read(fd, chunk + got, sizeof chunk - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::strerror(errno);
            ok = false;
        }
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    close(fd);
    if (ok && got > MAX_FILE) {
        why = "larger than " + std::to_string((int)MAX_FILE) + " bytes";
        ok = false;
    }
    if (ok)
        text.assign(chunk, got);
    return ok;
}

void load_choices()
{
    kept_choices = default_choices;
    if (choices_folder.empty()) {
        std::fputs("detonix: neither XDG_CONFIG_HOME nor HOME is set: choices are not kept\n",
                   stderr);
        return;
    }
    std::string path = choices_path(), text, why;
    if (read_choices_file(path, text, why) && parse_choices(text, kept_choices, why))
        return;
    kept_choices = default_choices;
    std::fprintf(stderr, "detonix: %s: %s: offering the defaults\n", path.c_str(), why.c_str());
}

// The folder and every missing one above it, made for this user only.
static bool make_folders(const std::string &folder)
{
    for (size_t at = 1; at <= folder.size(); at++)
        if (at == folder.size() || folder[at] == '/') {
            std::string part = folder.substr(0, at);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    return true;
}

static bool write_all(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += (size_t)n;
    }
    return true;
}

// Writes kept_choices into a new file beside the old one and renames it over
// that; on any failure the old file stays as it was.
static bool save_choices()
{
    if (choices_folder.empty())
        return false;
    std::string path = choices_path();
    std::string fresh = path + ".XXXXXX";
    int error = 0;
    int fd = make_folders(choices_folder) ? mkostemp(&fresh[0], O_CLOEXEC) : -1;
    if (fd < 0) {
        error = errno;
    } else {
        if (!write_all(fd, format_choices(kept_choices)) || fsync(fd) != 0)
            error = errno;
        if (close(fd) != 0 && !error)
            error = errno;
        if (!error && rename(fresh.c_str(), path.c_str()) != 0)
            error = errno;
        if (error)
            unlink(fresh.c_str());
    }
    if (error) {
        std::fprintf(stderr, "detonix: cannot keep the choices in %s: %s\n", path.c_str(),
                     std::strerror(error));
        return false;
    }
    // the rename reaches the disk with the folder
    int folder = open(choices_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

bool keep_choices()
{
    // the roster as confirmed: the computer players still without their sides
    for (int i = 0; i < 8; i++) {
        kept_choices.side[i] = backup_player[i];
        kept_choices.computer[i] = backup_playertypes[i];
    }
    kept_choices.winingscore = winingscore;
    kept_choices.randompos = randompos;
    return save_choices();
}
