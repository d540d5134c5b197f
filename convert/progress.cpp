// The progress line's watcher thread.
//
// The converters read their input through descriptors of their own (the RTF
// reader through standard input, the SGML parser and the PalmDOC writer
// through files they open), so the watcher finds how much has been read from
// the outside: the file offset of any open descriptor on the input file.
#include "convert/progress.h"

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

// The file whose reading the line follows: the input, then the text that
// goes into the book.
struct Target {
  dev_t device = 0;
  ino_t inode = 0;
  long long size = 0;
  bool writing = false;  // the book is being written from this text
};

struct Watch {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;  // guarded by mutex
  Target target;      // guarded by mutex
  std::thread thread;

  // Set before the thread starts and used only by it until it is joined.
  std::string program;
  std::string name;          // the input's base name
  std::size_t shown = 0;     // characters of the line on the terminal
  long long lastOffset = 0;  // kept once the file is closed

  std::atomic<int> pagesDone{0};
  std::atomic<int> pagesTotal{0};
  std::atomic<bool> running{false};
  std::atomic<int> delayMs{1000};
};

// Never destroyed, so that a process that exits during a conversion does not
// meet a joinable thread in a destructor.
Watch& watch() {
  static Watch* w = new Watch;
  return *w;
}

void writeAll(const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t k = ::write(STDERR_FILENO, data, n);
    if (k <= 0) return;
    data += k;
    n -= static_cast<std::size_t>(k);
  }
}

// The furthest offset of any descriptor open on the file; -1 when none is.
long long fileOffset(const Target& t) {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  long long best = -1;
  while (const dirent* e = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0' || fd == dirfd(dir)) continue;
    struct stat st;
    if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_dev != t.device || st.st_ino != t.inode) continue;
    const off_t pos = lseek(static_cast<int>(fd), 0, SEEK_CUR);
    if (pos > best) best = pos;
  }
  closedir(dir);
  return best;
}

std::string sizeText(long long bytes) {
  char buf[32];
  if (bytes < 1024 * 1024) {
    std::snprintf(buf, sizeof buf, "%.1f KB", static_cast<double>(bytes) / 1024.0);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  }
  return buf;
}

void draw(Watch& w, const Target& t) {
  char text[512];
  const int total = w.pagesTotal.load(std::memory_order_relaxed);
  if (total > 0 && !t.writing) {
    std::snprintf(text, sizeof text, "%s: %s: page %d of %d", w.program.c_str(), w.name.c_str(),
                  w.pagesDone.load(std::memory_order_relaxed), total);
  } else {
    const long long pos = fileOffset(t);
    if (pos >= 0) w.lastOffset = pos < t.size ? pos : t.size;
    const long long percent = t.size > 0 ? w.lastOffset * 100 / t.size : 100;
    std::snprintf(text, sizeof text,
                  t.writing ? "%s: %s: writing the book: %s of %s (%lld%%)"
                            : "%s: %s: %s of %s read (%lld%%)",
                  w.program.c_str(), w.name.c_str(), sizeText(w.lastOffset).c_str(),
                  sizeText(t.size).c_str(), percent);
  }
  // One line: cut to the terminal's width, or the redraw would wrap.
  std::string line = text;
  struct winsize ws;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1 && line.size() >= ws.ws_col) {
    line.resize(ws.ws_col - 1u);
  }
  std::string out = "\r" + line;
  if (line.size() < w.shown) out.append(w.shown - line.size(), ' ');
  writeAll(out.data(), out.size());
  if (line.size() > w.shown) w.shown = line.size();
}

void run(Watch& w) {
  const auto start = Clock::now();
  std::unique_lock<std::mutex> lock(w.mutex);
  const auto stopped = [&w] { return w.stop; };
  if (w.wake.wait_until(lock, start + std::chrono::milliseconds(w.delayMs.load()), stopped)) {
    return;
  }
  Target drawn;
  do {
    const Target t = w.target;
    if (t.device != drawn.device || t.inode != drawn.inode || t.writing != drawn.writing) {
      w.lastOffset = 0;  // a new file: its own figures
      drawn = t;
    }
    lock.unlock();
    draw(w, t);
    lock.lock();
  } while (!w.wake.wait_for(lock, kRedrawInterval, stopped));
}

}  // namespace

void progressBegin(const char* program, const std::string& inputPath) {
  progressEnd();
  if (!isatty(STDERR_FILENO)) return;
  struct stat st;
  if (stat(inputPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  Watch& w = watch();
  w.program = program;
  const std::size_t slash = inputPath.find_last_of('/');
  w.name = slash == std::string::npos ? inputPath : inputPath.substr(slash + 1);
  w.target = Target{st.st_dev, st.st_ino, st.st_size, false};
  w.shown = 0;
  w.lastOffset = 0;
  w.pagesDone = 0;
  w.pagesTotal = 0;
  w.stop = false;
  try {
    w.thread = std::thread(run, std::ref(w));
  } catch (const std::system_error&) {
    return;  // no thread, no progress line; the conversion goes on
  }
  w.running = true;
}

void progressPages(int done, int total) {
  Watch& w = watch();
  if (!w.running.load(std::memory_order_relaxed)) return;
  w.pagesDone.store(done, std::memory_order_relaxed);
  w.pagesTotal.store(total, std::memory_order_relaxed);
}

void progressWriting(const std::string& textPath) {
  Watch& w = watch();
  if (!w.running) return;
  struct stat st;
  if (stat(textPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::lock_guard<std::mutex> lock(w.mutex);
  w.target = Target{st.st_dev, st.st_ino, st.st_size, true};
}

void progressEnd() {
  Watch& w = watch();
  if (!w.running) return;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    w.stop = true;
  }
  w.wake.notify_all();
  w.thread.join();
  w.running = false;
  if (w.shown > 0) {
    std::string clear = "\r" + std::string(w.shown, ' ') + "\r";
    writeAll(clear.data(), clear.size());
    w.shown = 0;
  }
}

void progressSetDelay(int milliseconds) { watch().delayMs = milliseconds; }
