#include "RegistryStore.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// What happened to the store file (damaged, unreadable, read-only) for the
// people who run the programs; every such event is told once.
Q_LOGGING_CATEGORY(lcRegistry, "platform.registry")

namespace {

constexpr int kSchemaVersion = 1;
// Long enough that a concurrent writer in another process never turns into a failure.
constexpr int kBusyTimeoutMs = 10000;
// Rights that change a key: refused on a read-only root.
constexpr DWORD kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | 0x0020 /* create link */ |
                               0x00010000 /* delete */ | 0x00040000 /* write DAC */ | 0x00080000 /* write owner */;

// The roots are rows 1..7; keys get ids that are never reused, so a stale
// handle can never reach another key. Values enumerate by id: a new value
// always gets the highest.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  sortkey TEXT NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS keys_by_name ON keys(parent, folded);
CREATE INDEX IF NOT EXISTS keys_in_order ON keys(parent, sortkey, folded);
CREATE TABLE IF NOT EXISTS vals(
  id INTEGER PRIMARY KEY,
  key INTEGER NOT NULL,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS vals_by_name ON vals(key, folded);
INSERT OR IGNORE INTO keys(id, parent, name, folded, sortkey) VALUES
  (1, NULL, 'HKEY_CLASSES_ROOT', '', ''), (2, NULL, 'HKEY_CURRENT_USER', '', ''),
  (3, NULL, 'HKEY_LOCAL_MACHINE', '', ''), (4, NULL, 'HKEY_USERS', '', ''),
  (5, NULL, 'HKEY_PERFORMANCE_DATA', '', ''), (6, NULL, 'HKEY_CURRENT_CONFIG', '', ''),
  (7, NULL, 'HKEY_DYN_DATA', '', '');
PRAGMA user_version = 1;
)sql";

bool IsRoot(HKEY key) { return key >= HKEY_CLASSES_ROOT && key <= HKEY_DYN_DATA; }
std::int64_t RootKeyId(HKEY root) { return std::int64_t(root - HKEY_CLASSES_ROOT) + 1; }

// Names match whatever their case (Unicode folding) ...
std::string Folded(const std::string& name) {
    return QString::fromUtf8(name.data(), qsizetype(name.size())).toCaseFolded().toStdString();
}
// ... and subkeys sort by their upper-case form, as Windows orders them.
std::string SortKey(const std::string& name) {
    return QString::fromUtf8(name.data(), qsizetype(name.size())).toUpper().toStdString();
}
// Name lengths are counted in UTF-16 characters, as Windows counts them.
DWORD Characters(const std::string& name) {
    return DWORD(QString::fromUtf8(name.data(), qsizetype(name.size())).size());
}

// Splits a "\"-separated path; false when a name in it is empty.
bool SplitPath(const std::string& path, std::vector<std::string>& parts) {
    parts.clear();
    if (path.empty()) return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('\\', start);
        parts.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (parts.back().empty()) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return ".";
}

std::string DefaultPath() {
    if (const char* file = std::getenv("QUILLMETER_REGISTRY"); file && *file) return file;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/quillmeter/registry.db";
    return HomeFolder() + "/.config/quillmeter/registry.db";
}

bool SameFile(const std::string& path, dev_t device, ino_t inode) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

const std::uint8_t kNoBytes = 0;

}  // namespace

// One prepared statement in use: binds in order, resets when it goes out of
// scope; a database failure is recorded in the store.
class RegistryStore::Query {
public:
    Query(RegistryStore& store, const char* sql) : store_(store), statement_(store.Prepare(sql)) {}
    ~Query() {
        if (statement_) {
            sqlite3_reset(statement_);
            sqlite3_clear_bindings(statement_);
        }
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& Bind(std::int64_t value) {
        if (statement_) Check(sqlite3_bind_int64(statement_, ++bound_, value));
        return *this;
    }
    Query& Bind(const std::string& text) {
        if (statement_) Check(sqlite3_bind_text(statement_, ++bound_, text.data(), int(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Query& BindBlob(const std::uint8_t* data, DWORD size) {
        // A null pointer would bind NULL rather than an empty blob.
        if (statement_)
            Check(sqlite3_bind_blob(statement_, ++bound_, size ? data : &kNoBytes, int(size), SQLITE_TRANSIENT));
        return *this;
    }

    // True while rows come; false at the end or on a failure (see the store).
    bool Next() {
        if (!statement_) return false;
        const int code = sqlite3_step(statement_);
        if (code == SQLITE_ROW) return true;
        if (code != SQLITE_DONE) store_.Failed(code);
        return false;
    }
    bool Run() {
        while (Next()) {
        }
        return statement_ && store_.dbError_ == SQLITE_OK;
    }

    std::int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return text ? std::string(text, std::size_t(sqlite3_column_bytes(statement_, column))) : std::string();
    }
    const std::uint8_t* Blob(int column, DWORD* size) const {
        const void* data = sqlite3_column_blob(statement_, column);
        *size = DWORD(sqlite3_column_bytes(statement_, column));
        return static_cast<const std::uint8_t*>(data);
    }

private:
    void Check(int code) {
        if (code != SQLITE_OK) store_.Failed(code);
    }

    RegistryStore& store_;
    sqlite3_stmt* statement_;
    int bound_ = 0;
};

RegistryStore& RegistryStore::Instance() {
    static RegistryStore* store = [] {
        // Closing at exit folds the journal back into the store file; a call
        // after that simply opens it again.
        std::atexit([] { Instance().Shutdown(); });
        return new RegistryStore;
    }();
    return *store;
}

void RegistryStore::Shutdown() {
    std::lock_guard lock(mutex_);
    Close();
    CloseLockFile();
}

// ---- connection -----------------------------------------------------------

// Holds the store's lock file shared, or exclusive while a damaged file is
// moved aside. Without a lock file (a folder nobody may write) nothing is held.
class RegistryStore::StoreLock {
public:
    explicit StoreLock(int fd) : fd_(fd) {
        if (fd_ >= 0) Take(LOCK_SH);
    }
    ~StoreLock() {
        if (fd_ >= 0) ::flock(fd_, LOCK_UN);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // Exclusive is not an atomic upgrade: whoever moved the file meanwhile
    // is seen by the caller's check of the file's identity.
    static void Take(int fd, int mode) {
        if (fd < 0) return;
        while (::flock(fd, mode) != 0 && errno == EINTR) {
        }
    }

private:
    void Take(int mode) { Take(fd_, mode); }
    int fd_;
};

template <class Operation>
LONG RegistryStore::Run(Operation&& operation) {
    std::lock_guard lock(mutex_);
    StoreLock shared(LockFile(CurrentPath()));
    if (const LONG status = Ready(); status != ERROR_SUCCESS) return status;
    dbError_ = SQLITE_OK;
    const LONG status = operation();
    if (dbError_ != SQLITE_OK) return DatabaseFailure(dbError_);
    if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");  // an operation that gave up mid-write
    return status;
}

// The lock file beside the store, kept open while the store path stays.
int RegistryStore::LockFile(const std::string& path) {
    if (lockPath_ == path && lockFd_ >= 0) return lockFd_;
    CloseLockFile();
    lockPath_ = path;
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    const std::string name = path + ".lock";
    lockFd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A shared lock works on a file opened for reading, e.g. in a read-only folder.
    if (lockFd_ < 0) lockFd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    return lockFd_;
}

void RegistryStore::CloseLockFile() {
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    lockPath_.clear();
}

std::string RegistryStore::CurrentPath() const { return override_.empty() ? DefaultPath() : override_; }

// Opens the store on first use, and again when its file was replaced under us
// (another process moved a damaged file aside).
LONG RegistryStore::Ready() {
    const std::string path = CurrentPath();
    if (db_) {
        if (path == openPath_ && SameFile(path, openDevice_, openInode_)) return ERROR_SUCCESS;
        // The journal's name now belongs to the store that replaced ours:
        // closing must not fold or delete it.
        int persist = 1;
        sqlite3_file_control(db_, nullptr, SQLITE_FCNTL_PERSIST_WAL, &persist);
        Close();
        ++generation_;
    }
    if (damaged_) {
        if (SameFile(path, damagedDevice_, damagedInode_)) return ERROR_REGISTRY_CORRUPT;
        damaged_ = false;
    }
    return Open(path);
}

namespace {

bool MayWrite(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // The journal files beside the store need the folder as well.
    return ::access(path.c_str(), W_OK) == 0 && ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

// A URI for sqlite: everything outside the plain characters is escaped.
std::string FileUri(const std::string& path, bool immutable) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + (immutable ? "?mode=ro&immutable=1" : "?mode=ro");
}

}  // namespace

// The folder was made when the lock file beside the store was opened.
LONG RegistryStore::Open(const std::string& path) {
    dbError_ = SQLITE_OK;
    // A store this process may not write is read, never created or changed.
    // Reading a WAL store in a folder we cannot write needs sqlite's
    // immutable mode, which is sound only while nobody can write the file.
    struct stat before {};
    readOnlyStore_ = ::stat(path.c_str(), &before) == 0 && S_ISREG(before.st_mode) && !MayWrite(path);
    const bool immutable = readOnlyStore_ && (before.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    const int code = readOnlyStore_
                         ? sqlite3_open_v2(FileUri(path, immutable).c_str(), &db_,
                                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr)
                         : sqlite3_open_v2(path.c_str(), &db_,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    struct stat info {};
    if (code != SQLITE_OK || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return OpenFailed(path, code != SQLITE_OK ? sqlite3_errstr(code) : "not a regular file");
    openPath_ = path;
    openDevice_ = info.st_dev;
    openInode_ = info.st_ino;
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    // WAL: readers never wait for a writer, and a killed writer leaves the last
    // commit intact. NORMAL sync keeps commits across a process crash.
    if (!readOnlyStore_) {
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
    }
    std::int64_t version = 0;
    {
        Query query(*this, "PRAGMA user_version");
        if (query.Next()) version = query.Int(0);
    }
    if (dbError_ == SQLITE_OK && version != kSchemaVersion && !readOnlyStore_) {
        if (Exec("BEGIN IMMEDIATE")) {
            char* message = nullptr;
            const int schema = sqlite3_exec(db_, kSchema, nullptr, nullptr, &message);
            sqlite3_free(message);
            if (schema != SQLITE_OK) Failed(schema);
            else Exec("COMMIT");
        }
    }
    const int readFailure = dbError_ & 0xff;
    if (readOnlyStore_ && (readFailure == SQLITE_READONLY || readFailure == SQLITE_CANTOPEN))
        return OpenFailed(path, "it may not be written, and someone else still may");
    if (dbError_ != SQLITE_OK) {
        // Not open for business: the next call tries again from the start.
        const LONG status = DatabaseFailure(dbError_);
        Close();
        return status;
    }
    reportedPath_.clear();
    if (readOnlyStore_ && reportedReadOnly_ != path) {
        reportedReadOnly_ = path;
        qCWarning(lcRegistry,
                  "the settings file %s cannot be written; settings are read from it but changes will not be kept.",
                  path.c_str());
    }
    return ERROR_SUCCESS;
}

LONG RegistryStore::OpenFailed(const std::string& path, const char* reason) {
    Close();
    if (reportedPath_ != path) {
        reportedPath_ = path;
        qCWarning(lcRegistry, "cannot open the settings file %s (%s); using defaults.", path.c_str(), reason);
    }
    return ERROR_REGISTRY_IO_FAILED;
}

void RegistryStore::Close() {
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    statements_.clear();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    openPath_.clear();
}

void RegistryStore::Failed(int code) {
    if (dbError_ == SQLITE_OK) dbError_ = code;
}

sqlite3_stmt* RegistryStore::Prepare(const char* sql) {
    if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(statement);
        Failed(code);
        return nullptr;
    }
    statements_.emplace(sql, statement);
    return statement;
}

bool RegistryStore::Exec(const char* sql) { return Query(*this, sql).Run(); }

// Maps a database failure to a status; a damaged file is moved aside.
LONG RegistryStore::DatabaseFailure(int code) {
    if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    switch (code & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            SetAside();
            return ERROR_REGISTRY_CORRUPT;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return ERROR_ACCESS_DENIED;
        case SQLITE_CANTOPEN:
            Close();  // try again on the next call
            return ERROR_REGISTRY_IO_FAILED;
        default:
            return ERROR_REGISTRY_IO_FAILED;
    }
}

// Moves the damaged file aside once, so that nothing overwrites it and the
// next call starts a fresh store. The move happens under the store's lock
// held exclusively, and only when the path still names the file found
// damaged: a fresh store another process started is never moved.
void RegistryStore::SetAside() {
    const std::string path = openPath_;
    const dev_t device = openDevice_;
    const ino_t inode = openInode_;
    Close();
    ++generation_;
    if (path.empty()) return;

    const int lock = lockPath_ == path ? lockFd_ : -1;
    StoreLock::Take(lock, LOCK_EX);
    if (SameFile(path, device, inode)) {
        const std::string stamp =
            path + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString();
        std::string aside = stamp;
        for (int n = 2; ::access(aside.c_str(), F_OK) == 0; ++n) aside = stamp + "-" + std::to_string(n);
        if (::rename(path.c_str(), aside.c_str()) == 0) {
            // The journal belongs to the damaged file, never to the fresh one.
            ::rename((path + "-wal").c_str(), (aside + "-wal").c_str());
            ::unlink((path + "-shm").c_str());
            qCWarning(lcRegistry,
                      "the settings file %s is damaged; it was moved to %s and the settings start again from their "
                      "defaults.",
                      path.c_str(), aside.c_str());
        } else {
            damaged_ = true;
            damagedDevice_ = device;
            damagedInode_ = inode;
            qCWarning(lcRegistry, "the settings file %s is damaged and cannot be moved aside (%s); using defaults.",
                      path.c_str(), std::strerror(errno));
        }
    }
    StoreLock::Take(lock, LOCK_SH);  // the operation's own lock, released when it ends
}

// ---- handles --------------------------------------------------------------

LONG RegistryStore::Resolve(HKEY key, DWORD need, Handle& handle) const {
    if (IsRoot(key)) {
        handle = Handle{RootKeyId(key), key, KEY_ALL_ACCESS, generation_};
    } else {
        const auto it = handles_.find(key);
        if (it == handles_.end()) return ERROR_INVALID_HANDLE;
        if (it->second.generation != generation_) return ERROR_KEY_DELETED;
        handle = it->second;
    }
    if ((need & kWriteRights) && ReadOnly(handle.root)) return ERROR_ACCESS_DENIED;
    if (need && !(handle.access & need)) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

HKEY RegistryStore::AddHandle(std::int64_t keyId, HKEY root, DWORD access) {
    while (nextHandle_ == 0 || nextHandle_ >= HKEY_CLASSES_ROOT || handles_.count(nextHandle_))
        nextHandle_ = nextHandle_ >= HKEY_CLASSES_ROOT ? 0x100 : nextHandle_ + 1;
    const HKEY handle = nextHandle_++;
    handles_.emplace(handle, Handle{keyId, root, access, generation_});
    return handle;
}

bool RegistryStore::KeyExists(std::int64_t id) {
    Query query(*this, "SELECT 1 FROM keys WHERE id = ?");
    return query.Bind(id).Next();
}

// The status for a lookup that found nothing: the key itself may be gone.
LONG RegistryStore::MissingKeyStatus(const Handle& handle, LONG otherwise) {
    return KeyExists(handle.keyId) || dbError_ != SQLITE_OK ? otherwise : ERROR_KEY_DELETED;
}

std::int64_t RegistryStore::FindChild(std::int64_t parent, const std::string& name) {
    Query query(*this, "SELECT id FROM keys WHERE parent = ? AND folded = ?");
    return query.Bind(parent).Bind(Folded(name)).Next() ? query.Int(0) : 0;
}

// Follows parts below `from`; returns the last key found and how many parts matched.
std::int64_t RegistryStore::Walk(std::int64_t from, const std::vector<std::string>& parts, std::size_t* found) {
    std::int64_t id = from;
    *found = 0;
    for (const std::string& part : parts) {
        const std::int64_t child = FindChild(id, part);
        if (!child) break;
        id = child;
        ++*found;
    }
    return id;
}

// ---- operations -----------------------------------------------------------

LONG RegistryStore::CreateKey(HKEY key, const std::string& subKey, DWORD access, HKEY* result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    std::vector<std::string> parts;
    if (!SplitPath(subKey, parts)) return ERROR_BAD_PATHNAME;
    return Run([&]() -> LONG {
        Handle parent;
        if (const LONG status = Resolve(key, 0, parent); status != ERROR_SUCCESS) return status;
        if ((access & kWriteRights) && ReadOnly(parent.root)) return ERROR_ACCESS_DENIED;
        if (parts.empty() && IsRoot(key)) {
            *result = key;
            if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
            return ERROR_SUCCESS;
        }
        std::size_t found = 0;
        std::int64_t id = Walk(parent.keyId, parts, &found);
        if (found == parts.size()) {
            if (!KeyExists(id)) return dbError_ ? ERROR_SUCCESS : ERROR_KEY_DELETED;
        } else {
            if (dbError_) return ERROR_SUCCESS;
            // Only creating asks anything of the parent handle.
            if (ReadOnly(parent.root) || !(parent.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
            if (!Exec("BEGIN IMMEDIATE")) return ERROR_SUCCESS;
            if (!KeyExists(parent.keyId)) return dbError_ ? ERROR_SUCCESS : ERROR_KEY_DELETED;
            // Another process may have created part of the path meanwhile.
            id = Walk(parent.keyId, parts, &found);
            for (std::size_t i = found; i < parts.size() && !dbError_; ++i) {
                Query insert(*this, "INSERT INTO keys(parent, name, folded, sortkey) VALUES (?, ?, ?, ?)");
                insert.Bind(id).Bind(parts[i]).Bind(Folded(parts[i])).Bind(SortKey(parts[i])).Run();
                id = sqlite3_last_insert_rowid(db_);
            }
            if (dbError_ || !Exec("COMMIT")) return ERROR_SUCCESS;
        }
        *result = AddHandle(id, parent.root, access);
        if (disposition) *disposition = found == parts.size() ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
        return ERROR_SUCCESS;
    });
}

LONG RegistryStore::OpenKey(HKEY key, const std::string& subKey, DWORD access, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    std::vector<std::string> parts;
    if (!SplitPath(subKey, parts)) return ERROR_BAD_PATHNAME;
    return Run([&]() -> LONG {
        Handle parent;
        if (const LONG status = Resolve(key, 0, parent); status != ERROR_SUCCESS) return status;
        if ((access & kWriteRights) && ReadOnly(parent.root)) return ERROR_ACCESS_DENIED;
        if (parts.empty() && IsRoot(key)) {
            *result = key;
            return ERROR_SUCCESS;
        }
        std::size_t found = 0;
        const std::int64_t id = Walk(parent.keyId, parts, &found);
        if (dbError_) return ERROR_SUCCESS;
        if (found < parts.size()) return MissingKeyStatus(parent, ERROR_FILE_NOT_FOUND);
        if (!KeyExists(id)) return dbError_ ? ERROR_SUCCESS : ERROR_KEY_DELETED;
        *result = AddHandle(id, parent.root, access);
        return ERROR_SUCCESS;
    });
}

LONG RegistryStore::CloseKey(HKEY key) {
    if (IsRoot(key)) return ERROR_SUCCESS;
    std::lock_guard lock(mutex_);
    return handles_.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegistryStore::QueryValue(HKEY key, const std::string& name, DWORD* type, std::uint8_t* data, DWORD* size) {
    if (data && !size) return ERROR_INVALID_PARAMETER;
    return Run([&]() -> LONG {
        Handle handle;
        if (const LONG status = Resolve(key, KEY_QUERY_VALUE, handle); status != ERROR_SUCCESS) return status;
        Query query(*this, "SELECT type, data FROM vals WHERE key = ? AND folded = ?");
        if (!query.Bind(handle.keyId).Bind(Folded(name)).Next()) return MissingKeyStatus(handle, ERROR_FILE_NOT_FOUND);
        DWORD length = 0;
        const std::uint8_t* bytes = query.Blob(1, &length);
        if (type) *type = DWORD(query.Int(0));
        if (!size) return ERROR_SUCCESS;
        const DWORD room = *size;
        *size = length;
        if (!data) return ERROR_SUCCESS;
        if (room < length) return ERROR_MORE_DATA;
        if (length) std::memcpy(data, bytes, length);
        return ERROR_SUCCESS;
    });
}

LONG RegistryStore::SetValue(HKEY key, const std::string& name, DWORD type, const std::uint8_t* data, DWORD size) {
    if ((!data && size) || size > 0x7fffffffu) return ERROR_INVALID_PARAMETER;
    return Run([&]() -> LONG {
        Handle handle;
        if (const LONG status = Resolve(key, KEY_SET_VALUE, handle); status != ERROR_SUCCESS) return status;
        if (!Exec("BEGIN IMMEDIATE")) return ERROR_SUCCESS;
        if (!KeyExists(handle.keyId)) return dbError_ ? ERROR_SUCCESS : ERROR_KEY_DELETED;
        // An update keeps the value's place in the enumeration and its spelling.
        Query upsert(*this,
                     "INSERT INTO vals(key, name, folded, type, data) VALUES (?, ?, ?, ?, ?) "
                     "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
        upsert.Bind(handle.keyId).Bind(name).Bind(Folded(name)).Bind(std::int64_t(type)).BindBlob(data, size);
        if (!upsert.Run()) return ERROR_SUCCESS;
        Exec("COMMIT");
        return ERROR_SUCCESS;
    });
}

LONG RegistryStore::DeleteValue(HKEY key, const std::string& name) {
    return Run([&]() -> LONG {
        Handle handle;
        if (const LONG status = Resolve(key, KEY_SET_VALUE, handle); status != ERROR_SUCCESS) return status;
        if (!Exec("BEGIN IMMEDIATE")) return ERROR_SUCCESS;
        if (!Query(*this, "DELETE FROM vals WHERE key = ? AND folded = ?").Bind(handle.keyId).Bind(Folded(name)).Run())
            return ERROR_SUCCESS;
        const bool deleted = sqlite3_changes(db_) > 0;
        if (!Exec("COMMIT")) return ERROR_SUCCESS;
        return deleted ? ERROR_SUCCESS : MissingKeyStatus(handle, ERROR_FILE_NOT_FOUND);
    });
}

LONG RegistryStore::DeleteKey(HKEY key, const std::string& subKey) {
    std::vector<std::string> parts;
    if (!SplitPath(subKey, parts)) return ERROR_BAD_PATHNAME;
    return Run([&]() -> LONG {
        Handle parent;
        if (const LONG status = Resolve(key, 0, parent); status != ERROR_SUCCESS) return status;
        if (ReadOnly(parent.root)) return ERROR_ACCESS_DENIED;
        if (parts.empty() && IsRoot(key)) return ERROR_ACCESS_DENIED;
        if (!Exec("BEGIN IMMEDIATE")) return ERROR_SUCCESS;
        std::size_t found = 0;
        const std::int64_t id = Walk(parent.keyId, parts, &found);
        if (dbError_) return ERROR_SUCCESS;
        if (found < parts.size() || !KeyExists(id)) return MissingKeyStatus(parent, ERROR_FILE_NOT_FOUND);
        if (Query(*this, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1").Bind(id).Next()) return ERROR_ACCESS_DENIED;
        Query(*this, "DELETE FROM vals WHERE key = ?").Bind(id).Run();
        Query(*this, "DELETE FROM keys WHERE id = ?").Bind(id).Run();
        if (!dbError_) Exec("COMMIT");
        return ERROR_SUCCESS;
    });
}

LONG RegistryStore::EnumKey(HKEY key, DWORD index, std::string* name) {
    return Run([&]() -> LONG {
        Handle handle;
        if (const LONG status = Resolve(key, KEY_ENUMERATE_SUB_KEYS, handle); status != ERROR_SUCCESS) return status;
        Query query(*this, "SELECT name FROM keys WHERE parent = ? ORDER BY sortkey, folded LIMIT 1 OFFSET ?");
        if (!query.Bind(handle.keyId).Bind(std::int64_t(index)).Next())
            return MissingKeyStatus(handle, ERROR_NO_MORE_ITEMS);
        if (name) *name = query.Text(0);
        return ERROR_SUCCESS;
    });
}

LONG RegistryStore::EnumValue(HKEY key, DWORD index, std::string* name, DWORD* type, std::vector<std::uint8_t>* data) {
    return Run([&]() -> LONG {
        Handle handle;
        if (const LONG status = Resolve(key, KEY_QUERY_VALUE, handle); status != ERROR_SUCCESS) return status;
        Query query(*this, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
        if (!query.Bind(handle.keyId).Bind(std::int64_t(index)).Next())
            return MissingKeyStatus(handle, ERROR_NO_MORE_ITEMS);
        if (name) *name = query.Text(0);
        if (type) *type = DWORD(query.Int(1));
        if (data) {
            DWORD size = 0;
            const std::uint8_t* bytes = query.Blob(2, &size);
            data->assign(bytes, bytes + size);
        }
        return ERROR_SUCCESS;
    });
}

LONG RegistryStore::QueryInfoKey(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLen, DWORD* values, DWORD* maxValueNameLen,
                                 DWORD* maxValueLen) {
    return Run([&]() -> LONG {
        Handle handle;
        if (const LONG status = Resolve(key, KEY_QUERY_VALUE, handle); status != ERROR_SUCCESS) return status;
        if (!Exec("BEGIN")) return ERROR_SUCCESS;  // one snapshot for both counts
        if (!KeyExists(handle.keyId)) return dbError_ ? ERROR_SUCCESS : ERROR_KEY_DELETED;
        DWORD keyCount = 0, keyLength = 0, valueCount = 0, nameLength = 0, dataLength = 0;
        {
            Query query(*this, "SELECT name FROM keys WHERE parent = ?");
            query.Bind(handle.keyId);
            while (query.Next()) {
                ++keyCount;
                keyLength = std::max(keyLength, Characters(query.Text(0)));
            }
        }
        {
            Query query(*this, "SELECT name, length(data) FROM vals WHERE key = ?");
            query.Bind(handle.keyId);
            while (query.Next()) {
                ++valueCount;
                nameLength = std::max(nameLength, Characters(query.Text(0)));
                dataLength = std::max(dataLength, DWORD(query.Int(1)));
            }
        }
        if (dbError_ || !Exec("COMMIT")) return ERROR_SUCCESS;
        if (subKeys) *subKeys = keyCount;
        if (maxSubKeyLen) *maxSubKeyLen = keyLength;
        if (values) *values = valueCount;
        if (maxValueNameLen) *maxValueNameLen = nameLength;
        if (maxValueLen) *maxValueLen = dataLength;
        return ERROR_SUCCESS;
    });
}

// ---- store selection ------------------------------------------------------

std::string RegistryStore::Path() {
    std::lock_guard lock(mutex_);
    return CurrentPath();
}

void RegistryStore::UseStore(const std::string& path) {
    std::lock_guard lock(mutex_);
    Close();
    handles_.clear();
    ++generation_;
    override_ = path;
    damaged_ = false;
    reportedPath_.clear();
    reportedReadOnly_.clear();
}

void RegistryStore::SetRootReadOnly(HKEY root, bool readOnly) {
    std::lock_guard lock(mutex_);
    if (readOnly) readOnlyRoots_.insert(root);
    else readOnlyRoots_.erase(root);
}
