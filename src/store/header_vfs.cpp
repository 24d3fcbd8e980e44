#include "store/header_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace tv::store {
namespace {

constexpr sqlite3_int64 kHeaderSize = 16;

// Our file wraps the one of the "unix" VFS, which lives in the same allocation right after it.
struct HeaderFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool mainDb;  // only main database files carry the header; journals and WAL pass unchanged
};

sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<HeaderFile*>(f)->real;
}
bool IsMainDb(sqlite3_file* f) {
    return reinterpret_cast<HeaderFile*>(f)->mainDb;
}

// The same swap serves both directions: disk → SQLite on read, SQLite → disk on write. Any other
// content (a foreign file, a half-written header) passes unchanged and SQLite judges it.
void SwapHeader(unsigned char* h) {
    if (std::memcmp(h, kSqliteHeader.data(), kHeaderSize) == 0)
        std::memcpy(h, kFileHeader.data(), kHeaderSize);
    else if (std::memcmp(h, kFileHeader.data(), kHeaderSize) == 0)
        std::memcpy(h, kSqliteHeader.data(), kHeaderSize);
}

// The 16 header bytes as they are on disk; zeros where the file is shorter.
int ReadDiskHeader(sqlite3_file* real, unsigned char* h) {
    std::memset(h, 0, kHeaderSize);
    const int rc = real->pMethods->xRead(real, h, kHeaderSize, 0);
    return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_OK : rc;
}

// Copies header bytes [ofst, ofst + amt) ∩ [0, 16) from h into buf, which starts at ofst.
void Overlay(unsigned char* buf, int amt, sqlite3_int64 ofst, const unsigned char* h) {
    const sqlite3_int64 end = std::min<sqlite3_int64>(kHeaderSize, ofst + amt);
    for (sqlite3_int64 i = ofst; i < end; ++i) buf[i - ofst] = h[i];
}

int xClose(sqlite3_file* f) {
    return Real(f)->pMethods->xClose(Real(f));
}

int xRead(sqlite3_file* f, void* buf, int amt, sqlite3_int64 ofst) {
    sqlite3_file* real = Real(f);
    const int rc = real->pMethods->xRead(real, buf, amt, ofst);
    if (!IsMainDb(f) || ofst >= kHeaderSize) return rc;
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
    auto* bytes = static_cast<unsigned char*>(buf);
    unsigned char h[kHeaderSize];
    if (ofst == 0 && amt >= kHeaderSize) {
        std::memcpy(h, bytes, kHeaderSize);
    } else if (const int hrc = ReadDiskHeader(real, h); hrc != SQLITE_OK) {
        return hrc;
    }
    SwapHeader(h);
    Overlay(bytes, amt, ofst, h);
    return rc;
}

int xWrite(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 ofst) {
    sqlite3_file* real = Real(f);
    if (!IsMainDb(f) || ofst >= kHeaderSize) return real->pMethods->xWrite(real, buf, amt, ofst);
    const auto* bytes = static_cast<const unsigned char*>(buf);
    unsigned char h[kHeaderSize];
    if (ofst == 0 && amt >= kHeaderSize) {
        std::memcpy(h, bytes, kHeaderSize);
    } else {
        // A write of part of the header: complete it with the rest as SQLite sees it.
        if (const int rc = ReadDiskHeader(real, h); rc != SQLITE_OK) return rc;
        SwapHeader(h);
        const sqlite3_int64 end = std::min<sqlite3_int64>(kHeaderSize, ofst + amt);
        for (sqlite3_int64 i = ofst; i < end; ++i) h[i] = bytes[i - ofst];
    }
    SwapHeader(h);
    std::vector<unsigned char> out(bytes, bytes + amt);
    Overlay(out.data(), amt, ofst, h);
    return real->pMethods->xWrite(real, out.data(), amt, ofst);
}

int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int xLock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xLock(Real(f), level);
}
int xUnlock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}

int xFileControl(sqlite3_file* f, int op, void* arg) {
    // Memory mapping would hand SQLite the raw header bytes past xRead; it stays off, and a query
    // of the limit says so.
    if (op == SQLITE_FCNTL_MMAP_SIZE) {
        *static_cast<sqlite3_int64*>(arg) = 0;
        return SQLITE_OK;
    }
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}

int xSectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}

// Version 2: shared memory for WAL, but no xFetch, so SQLite never reads pages through a map.
const sqlite3_io_methods kMethods = {
    2,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    nullptr,
    nullptr,
};

sqlite3_vfs* Unix(sqlite3_vfs* vfs) {
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

int xOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = reinterpret_cast<HeaderFile*>(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->real->pMethods = nullptr;
    f->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int rc = Unix(vfs)->xOpen(Unix(vfs), name, f->real, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open; so is the real file.
    if (f->real->pMethods) f->base.pMethods = &kMethods;
    return rc;
}

int xDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return Unix(vfs)->xDelete(Unix(vfs), name, syncDir);
}
int xAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return Unix(vfs)->xAccess(Unix(vfs), name, flags, out);
}
int xFullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
    return Unix(vfs)->xFullPathname(Unix(vfs), name, n, out);
}
void* xDlOpen(sqlite3_vfs* vfs, const char* name) {
    return Unix(vfs)->xDlOpen(Unix(vfs), name);
}
void xDlError(sqlite3_vfs* vfs, int n, char* msg) {
    Unix(vfs)->xDlError(Unix(vfs), n, msg);
}
void (*xDlSym(sqlite3_vfs* vfs, void* h, const char* sym))(void) {
    return Unix(vfs)->xDlSym(Unix(vfs), h, sym);
}
void xDlClose(sqlite3_vfs* vfs, void* h) {
    Unix(vfs)->xDlClose(Unix(vfs), h);
}
int xRandomness(sqlite3_vfs* vfs, int n, char* out) {
    return Unix(vfs)->xRandomness(Unix(vfs), n, out);
}
int xSleep(sqlite3_vfs* vfs, int us) {
    return Unix(vfs)->xSleep(Unix(vfs), us);
}
int xCurrentTime(sqlite3_vfs* vfs, double* out) {
    return Unix(vfs)->xCurrentTime(Unix(vfs), out);
}
int xGetLastError(sqlite3_vfs* vfs, int n, char* out) {
    return Unix(vfs)->xGetLastError(Unix(vfs), n, out);
}
int xCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return Unix(vfs)->xCurrentTimeInt64(Unix(vfs), out);
}

int Register() {
    sqlite3_vfs* unix = sqlite3_vfs_find("unix");
    if (!unix) return SQLITE_ERROR;
    // The registration is process-wide by SQLite's design; this object is its one owner.
    static sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(sizeof(HeaderFile)) + unix->szOsFile;
    vfs.mxPathname = unix->mxPathname;
    vfs.zName = kHeaderVfsName;
    vfs.pAppData = unix;
    vfs.xOpen = xOpen;
    vfs.xDelete = xDelete;
    vfs.xAccess = xAccess;
    vfs.xFullPathname = xFullPathname;
    vfs.xDlOpen = xDlOpen;
    vfs.xDlError = xDlError;
    vfs.xDlSym = xDlSym;
    vfs.xDlClose = xDlClose;
    vfs.xRandomness = xRandomness;
    vfs.xSleep = xSleep;
    vfs.xCurrentTime = xCurrentTime;
    vfs.xGetLastError = xGetLastError;
    vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    return sqlite3_vfs_register(&vfs, 1);
}

}  // namespace

int EnsureHeaderVfs() {
    static std::once_flag once;
    static int result = SQLITE_ERROR;
    std::call_once(once, [] { result = Register(); });
    return result;
}

}  // namespace tv::store
