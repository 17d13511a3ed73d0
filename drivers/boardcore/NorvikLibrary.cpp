/*
 * Binds the vendor library's functions into one process-wide table at most once, under a lock, and
 * gives every later caller that same table. A failed attempt binds nothing, so the next call tries
 * again. With the table, a board type is matched to one of slots 0 to 3. The driver folder and the
 * help file are found from the file of the module this code is linked into.
 */
#include "NorvikLibrary.h"

#include "ComModule.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <dlfcn.h>

#include <mutex>

Q_LOGGING_CATEGORY(lcNorvik, "drivers.boardlib")

namespace {

// Stores the symbol's address, or null, in slot; a missing name is logged and gives false.
template <class F>
bool Bind(void* module, const char* name, F*& slot) {
    slot = reinterpret_cast<F*>(dlsym(module, name));
    if (!slot) qCWarning(lcNorvik) << NorvikLibraryName << "has no function" << name;
    return slot != nullptr;
}

}  // namespace

// The static table is filled and bound set only after every entry resolved, so no caller is handed
// a partly filled table.
const NorvikLibrary* BindNorvikLibrary() {
    static std::mutex lock;
    static NorvikLibrary table;
    static bool bound = false;
    std::lock_guard<std::mutex> guard(lock);
    if (bound) return &table;
    // RTLD_NOLOAD only finds a module already in the process; the library is loaded by name only
    // when that finds nothing.
    void* module = dlopen(NorvikLibraryName, RTLD_NOW | RTLD_NOLOAD);
    if (!module) module = dlopen(NorvikLibraryName, RTLD_NOW);
    if (!module) {
        qCWarning(lcNorvik) << "cannot load" << NorvikLibraryName << ":" << dlerror();
        return nullptr;
    }
    NorvikLibrary t{};
    // Every entry is looked up, not only those before the first missing one,
    // so the log names all that the library lacks.
#define NORVIK_BIND(f) int(Bind(module, #f, t.f))
    // all is 1 only when every Bind returned true.
    const int all = NORVIK_BIND(SELECT_SLOT) & NORVIK_BIND(GET_BOARD_TYPE) & NORVIK_BIND(SET_BOARD_TYPE) &
                     NORVIK_BIND(SETBASEADDRESS) & NORVIK_BIND(LOADBIOS) & NORVIK_BIND(PLATA_TEST) &
                     NORVIK_BIND(STOP_INTR) & NORVIK_BIND(DMA_OFF) & NORVIK_BIND(ALLOCATEBUFFER) &
                     NORVIK_BIND(FREEBUFFER) & NORVIK_BIND(SETCHANNEL) & NORVIK_BIND(SAMPLE) &
                     NORVIK_BIND(SET_ADSP_SPEED) & NORVIK_BIND(SET_TIMER_SCALE) & NORVIK_BIND(SET_INTER_DELAY) &
                     NORVIK_BIND(SYNCHRO_MODE) & NORVIK_BIND(DMAONE) & NORVIK_BIND(DMAALL) &
                     NORVIK_BIND(DMA_COUNTER_IN) & NORVIK_BIND(KADR) & NORVIK_BIND(SET_DA_NUMBER) &
                     NORVIK_BIND(OUTDA) & NORVIK_BIND(STREAM_OUTDA) & NORVIK_BIND(INPBYTE) & NORVIK_BIND(OUTBYTE) &
                     NORVIK_BIND(DSP_INPBYTE) & NORVIK_BIND(DSP_OUTBYTE) & NORVIK_BIND(IN_BYTE) &
                     NORVIK_BIND(OUT_BYTE) & NORVIK_BIND(IN_WORD) & NORVIK_BIND(OUT_WORD);
#undef NORVIK_BIND
    // The module stays loaded for the life of the process, as the boards' state lives in it.
    if (!all) return nullptr;
    table = t;
    bound = true;
    return &table;
}

// Example for type 7 with slots reading 5, 0, 7, 0: the first pass returns slot 2. For type 9 the
// first pass finds nothing, and the second declares slot 1 as type 9.
std::int16_t SelectSlotByBoardType(const NorvikLibrary& lib, std::int32_t type) {
    for (std::int16_t slot = 0; slot <= 3; ++slot) {
        lib.SELECT_SLOT(slot);
        if (lib.GET_BOARD_TYPE() == type) return slot;
    }
    for (std::int16_t slot = 0; slot <= 3; ++slot) {
        lib.SELECT_SLOT(slot);
        if (lib.GET_BOARD_TYPE() == 0) {
            lib.SET_BOARD_TYPE(type);
            return slot;
        }
    }
    lib.SELECT_SLOT(0);
    lib.SET_BOARD_TYPE(type);
    return 0;
}

QString DriverFolder() {
    // This function's own address lies in the driver's module, so the file it resolves to names
    // the driver's folder.
    return QFileInfo(ModuleFileNameOfAddress(reinterpret_cast<const void*>(&DriverFolder))).absolutePath();
}

QString NorvikHelpFile() {
    const QString folder = DriverFolder();
    const QStringList found = QDir(folder).entryList({"Norvik*.chm"}, QDir::Files, QDir::Name);
    // Of several matches, the first in name order is taken.
    return !found.isEmpty() && found.first().size() > 4 ? folder + "/" + found.first() : QString();
}
