// SPDX-License-Identifier: MIT
#include "Input.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <new>

#include "StatementFile.h"
#include "ValueStream.h"

namespace tool {

std::vector<Source> sourcesOf(const Options& options) {
    std::vector<Source> sources;
    if (options.text != nullptr) {
        sources.push_back({options.text, ""});
    } else if (options.files.empty()) {
        sources.push_back({nullptr, "-"});
    }
    for (const std::string& file : options.files) {
        sources.push_back({nullptr, file});
    }
    return sources;
}

int openInput(const Source& source) {
    if (source.path == "-") {
        return 0;
    }
    const int fd = open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failInput(source.name() + ": " + std::strerror(errno));
    }
    return fd;
}

WholeInput::WholeInput(const Source& source) {
    if (source.text != nullptr) {
        text_ = source.text;
        return;
    }
    const int fd = openInput(source);
    const struct Closer {
        int fd;
        ~Closer() {
            if (fd != 0) {
                close(fd);
            }
        }
    } closer{fd};
    const std::string name = fd == 0 ? "standard input" : source.name();
    struct stat st;
    // One byte past the size, so that a file that has not grown ends in the
    // mapping's first read past it rather than in a second mapping.
    grow(fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0
             ? static_cast<std::size_t>(st.st_size) + 1
             : std::size_t{65536});
    std::size_t size = 0;
    for (;;) {
        if (size == capacity_) {
            grow(capacity_ + capacity_ / 4);  // moved, not copied: no need to grow fast
        }
        const ssize_t got = ::read(fd, map_ + size, capacity_ - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait{fd, POLLIN, 0};
            (void)poll(&wait, 1, -1);
            continue;
        }
        if (got < 0) {
            failInput(name + ": " + std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    text_ = std::string_view(map_, size);
}

WholeInput::~WholeInput() {
    if (map_ != nullptr) {
        munmap(map_, capacity_);
    }
}

// Pages never written cost nothing, and the kernel moves the written ones
// rather than copying them.
void WholeInput::grow(std::size_t at_least) {
    void* const moved =
        map_ == nullptr ? mmap(nullptr, at_least, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                        : mremap(map_, capacity_, at_least, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) {
        throw std::bad_alloc();
    }
    map_ = static_cast<char*>(moved);
    capacity_ = at_least;
}

namespace {

// A regular file's bytes from its current offset, mapped read-only, so that
// the view reader sees the whole text without a copy. Pages behind the
// reader are given back as it goes (a private mapping of a file reads them
// again from the page cache should they be touched), so that memory stays
// flat however long the file. A file cut short while mapped would raise
// SIGBUS (see CutShortReported).
class MappedInput {
public:
    // Maps `fd` when it is a regular file with bytes past its offset.
    explicit MappedInput(int fd) {
        struct stat st;
        const off_t offset = lseek(fd, 0, SEEK_CUR);
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || offset < 0 || st.st_size <= offset) {
            return;
        }
        const off_t page = static_cast<off_t>(sysconf(_SC_PAGESIZE));
        const off_t start = offset / page * page;
        length_ = static_cast<std::size_t>(st.st_size - start);
        void* const map = mmap(nullptr, length_, PROT_READ, MAP_PRIVATE, fd, start);
        if (map == MAP_FAILED) {
            length_ = 0;
            return;  // read as a stream instead
        }
        map_ = static_cast<const char*>(map);
        text_ = std::string_view(map_ + (offset - start), static_cast<std::size_t>(st.st_size - offset));
        released_ = map_;
        (void)madvise(const_cast<char*>(map_), length_, MADV_SEQUENTIAL);
        // The bytes count as read, as a stream's read would leave them.
        (void)lseek(fd, st.st_size, SEEK_SET);
    }
    ~MappedInput() {
        if (map_ != nullptr) {
            munmap(const_cast<char*>(map_), length_);
        }
    }
    MappedInput(const MappedInput&) = delete;
    MappedInput& operator=(const MappedInput&) = delete;

    bool mapped() const { return map_ != nullptr; }
    std::string_view text() const { return text_; }

    // Gives back the whole pages before `reached`, a few MiB at a time.
    void passed(const char* reached) {
        constexpr std::size_t kStep = std::size_t{1} << 20;
        if (reached < released_ || reached > map_ + length_ ||
            static_cast<std::size_t>(reached - released_) < kStep) {
            return;
        }
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t upTo = static_cast<std::size_t>(reached - map_) / page * page;
        (void)madvise(const_cast<char*>(released_), upTo - static_cast<std::size_t>(released_ - map_),
                      MADV_DONTNEED);
        released_ = map_ + upTo;
    }

private:
    const char* map_ = nullptr;
    std::size_t length_ = 0;
    std::string_view text_;
    const char* released_ = nullptr;
};

// While a mapped file is read: SIGBUS, which a file cut short raises, ends
// the command with status 2 and a message, as a failed read does.
char cutShortMessage[4096];
std::size_t cutShortLength = 0;

extern "C" void onCutShort(int) {
    (void)!::write(2, cutShortMessage, cutShortLength);
    _exit(2);
}

class CutShortReported {
public:
    explicit CutShortReported(const std::string& name) {
        const std::string message = "dnsarray: " + name + ": cut short while it was read\n";
        cutShortLength = std::min(message.size(), sizeof cutShortMessage);
        std::memcpy(cutShortMessage, message.data(), cutShortLength);
        struct sigaction action {};
        action.sa_handler = onCutShort;
        (void)sigaction(SIGBUS, &action, &before_);
    }
    ~CutShortReported() { (void)sigaction(SIGBUS, &before_, nullptr); }
    CutShortReported(const CutShortReported&) = delete;
    CutShortReported& operator=(const CutShortReported&) = delete;

private:
    struct sigaction before_ {};
};

// Where text[offset] stands, as the stream's reader counts: the line, and
// the byte of that line from 1.
Where whereAt(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (const char* p = text.data();
         (p = static_cast<const char*>(
              std::memchr(p, '\n', offset - static_cast<std::size_t>(p - text.data())))) != nullptr;
         ++p) {
        ++line;
        lineStart = static_cast<std::size_t>(p - text.data()) + 1;
    }
    return Where{line, offset - lineStart + 1};
}

// Tells a statement file from a bare list by the text's first bytes, as
// the stream does (StatementFile.h); gives true when the text was one and
// --check has taken it.
bool statementFileChecked(const Options& options, std::string_view text, const std::string& name,
                          Writer& writer, const char* path = nullptr) {
    StatementSniffer sniffer(options, name);
    const auto ignore = [](const char*, std::size_t) {};
    constexpr std::size_t kTold = std::size_t{64} << 10;  // all that the sniffer looks at
    sniffer.take(text.data(), std::min(text.size(), kTold), ignore);
    if (text.size() <= kTold) {
        sniffer.finish(ignore);
    }
    return sniffer.statements() && checkStatementFile(options, path, name, text, writer);
}

// The place of value `index` of `text` (the ';' that ends it, or the text's
// end), read again from the start: only a refusal needs one, and it ends the
// command.
std::string placeOf(std::string_view text, const DnsArray::ReadRules& rules, std::size_t index,
                    const std::string& name) {
    DnsArray::Views again(text.data(), text.size(), rules, DnsArray::Views::withPlaces);
    std::size_t seen = 0;
    while (again.next()) {
        if (index < seen + again.size()) {
            const std::size_t mark = again.places()[index - seen].semicolon;
            return located(name, whereAt(text, mark == DnsArray::Finding::noValue ? text.size() : mark));
        }
        seen += again.size();
    }
    return located(name, whereAt(text, text.size()));
}

// Reads TEXT through the library's view reader: no list is built, and a
// value is handed on where it stands. Gives false when the writer needs no
// more.
bool readViews(const Options& options, std::string_view text, const std::string& name, Writer& writer) {
    if (statementFileChecked(options, text, name, writer)) {
        return true;
    }
    const DnsArray::ReadRules rules = options.rules();
    const bool findings = options.output == Output::check || options.strict;
    if (!findings && writer.countsAlone()) {
        writer.addCount(DnsArray::Views::count(text.data(), text.size(), rules));
        return true;
    }
    DnsArray::Views views(text.data(), text.size(), rules,
                          findings ? DnsArray::Views::withFindings : DnsArray::Views::valuesAlone);
    std::size_t index = 0;
    while (views.next()) {
        for (std::size_t k = 0; k != views.findingCount(); ++k) {
            if (options.output == Output::check) {
                writer.finding(name, views.findings()[k]);
            } else {
                fail(findingLine(name, views.findings()[k]));
            }
        }
        writer.takeViews(views.values(), views.size(), index,
                         [&](std::size_t at) { return placeOf(text, rules, at, name); });
        index += views.size();
        if (writer.done()) {
            return false;
        }
    }
    return true;
}

// Whether a text reads the same cut after any ';' as whole: no comments (a
// ';' inside one ends nothing), no limit (which counts across the cut), no
// findings (which weigh braces across it). Then a ';' always ends a value.
bool readsLocally(const Options& options, const DnsArray::ReadRules& rules) {
    return !rules.comments && rules.maxValues == 0 && rules.maxValueBytes == 0 &&
           options.output != Output::check && !options.strict;
}

// Reads a mapped file of the text form through the view reader a window of
// about 1 MiB at a time, each cut after its last ';' so that it reads as the
// whole file does there, the pages behind each window given back: memory
// stays flat however long the file. A stretch of a window's size with no
// ';' (a long value, a long run of blanks) is read on as a stream, in
// pieces, whose reader holds the value alone. Gives false when the writer
// needs no more.
bool readWindows(const Options& options, MappedInput& mapped, const std::string& name, Writer& writer,
                 const char* path) {
    const std::string_view text = mapped.text();
    if (statementFileChecked(options, text, name, writer, path)) {
        return true;
    }
    const DnsArray::ReadRules rules = options.rules();
    constexpr std::size_t kWindow = std::size_t{1} << 20;
    std::size_t at = 0;
    std::size_t index = 0;
    const auto locate = [&](std::size_t i) { return placeOf(text, rules, i, name); };
    while (at < text.size()) {
        std::size_t end = std::min(text.size(), at + kWindow);
        if (end < text.size()) {
            // Not before a 0xEF: the reader drops a byte-order mark at its
            // start, which inside the file is a value's bytes.
            const char* semicolon = static_cast<const char*>(memrchr(text.data() + at, ';', end - at));
            while (semicolon != nullptr && static_cast<unsigned char>(semicolon[1]) == 0xEF) {
                semicolon = static_cast<const char*>(
                    memrchr(text.data() + at, ';', static_cast<std::size_t>(semicolon - text.data()) - at));
            }
            if (semicolon == nullptr) {
                break;
            }
            end = static_cast<std::size_t>(semicolon - text.data()) + 1;
        }
        if (writer.countsAlone()) {
            writer.addCount(DnsArray::Views::count(text.data() + at, end - at, rules));
        } else {
            DnsArray::Views views(text.data() + at, end - at, rules);
            while (views.next()) {
                writer.takeViews(views.values(), views.size(), index, locate);
                index += views.size();
                if (writer.done()) {
                    return false;
                }
            }
        }
        at = end;
        mapped.passed(text.data() + at);
    }
    if (at == text.size()) {
        return true;
    }
    DnsArray::Reader reader(rules);
    DnsArray values;
    std::vector<DnsArray::Place> places;
    const std::size_t from = at;
    for (;;) {
        const std::size_t size = std::min(std::size_t{65536}, text.size() - at);
        if (size != 0) {
            reader.feed(values, text.data() + at, size, nullptr, &places);
        } else {
            reader.finish(values, nullptr, &places);
        }
        writer.takeAll(values, places, [&](std::size_t mark) {
            return located(name,
                           whereAt(text, mark == DnsArray::Finding::noValue ? text.size() : from + mark));
        });
        values.clear();
        places.clear();
        if (size == 0 || writer.done()) {
            return size == 0;
        }
        at += size;
        mapped.passed(text.data() + at);
    }
}

}  // namespace

bool readSource(const Options& options, const Source& source, Writer& writer) {
    if (options.at != nullptr || options.output == Output::paths) {
        return readStatementFile(options, source, writer);
    }
    const InputForm form = !options.fromList ? InputForm::text
                           : options.nul     ? InputForm::records
                                             : InputForm::lines;
    const std::string name = source.name();
    if (form == InputForm::text && source.text != nullptr) {
        return readViews(options, source.text, name, writer) && !writer.done();
    }
    int fd = -1;
    const struct Closer {
        const int& fd;
        ~Closer() {
            if (fd > 0) {
                close(fd);
            }
        }
    } closer{fd};
    if (source.text == nullptr) {
        fd = openInput(source);
    }
    const std::string readName = fd == 0 ? "standard input" : name;
    if (form == InputForm::text && readsLocally(options, options.rules())) {
        MappedInput mapped(fd);
        if (mapped.mapped()) {
            const CutShortReported reported(readName);
            return readWindows(options, mapped, name, writer, pathOf(source)) && !writer.done();
        }
    }
    ValueStream::FindingSink onFinding;
    if (options.output == Output::check) {
        onFinding = [&](const DnsArray::Finding& finding) { writer.finding(name, finding); };
    } else if (options.strict) {
        onFinding = [&](const DnsArray::Finding& finding) { fail(findingLine(name, finding)); };
    }
    ValueStream* self = nullptr;
    ValueStream stream(
        form, options.rules(),
        [&](std::string_view value, std::size_t mark) {
            writer.take(value, [&] { return located(name, self->where(mark)); });
        },
        onFinding);
    self = &stream;
    stream.handPieces([&](const DnsArray& values, const std::vector<DnsArray::Place>& places) {
        writer.takeAll(values, places, [&](std::size_t mark) { return located(name, self->where(mark)); });
    });
    // A statement file is no bare list: told from its first bytes (StatementFile.h).
    StatementSniffer sniffer(options, name);
    const auto feed = [&](const char* data, std::size_t size) { stream.feed(data, size); };
    if (source.text != nullptr) {
        sniffer.take(source.text, std::strlen(source.text), feed);
    } else {
        bool stopped = false;
        readBlocks(fd, readName, [&](const char* data, std::size_t size) {
            sniffer.take(data, size, feed);
            stopped = writer.done();
            return !stopped;
        });
        if (stopped) {
            return false;
        }
    }
    sniffer.finish(feed);
    if (sniffer.statements()) {
        return checkStatementFile(options, pathOf(source), name, sniffer.text(), writer);
    }
    stream.finish();
    return !writer.done();
}

}  // namespace tool
