// The bank manager: banks and programs on disk, in the files
// "<data folder>/banks/<id>.bank". One instance per process, shared by every
// engine and counted: the first engine makes it, the last one to let go
// deletes it.
//
// It keeps the names of all banks and programs (never program data) in a
// cache that it rebuilds from the disk after every change it makes. Bank ids
// below the first writable id are factory banks: nothing changes them.
//
// Threads: every operation holds one process-wide recursive lock for its
// whole run. Engines call in while they hold their own engine lock, and the
// manager never calls an engine, so the order is always engine lock, then
// manager lock. Message boxes (factory banks) show before the lock is taken.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "storage/programs/qvxBankFile.h"

// Banks below this id are factory banks: bank 0 is the starter bank that the
// build places, and a player's own programs go into banks made with NEW.
constexpr int32_t QVX_FACTORY_BANKS = 1;

// One program of one valid bank, as the cache lists it.
struct qvxCachedPreset {
    int32_t index = -1;
    std::string name;
    int32_t bankId = -1;
    std::string bankName;
};

// One valid bank.
struct qvxCachedBank {
    std::string name;
    int32_t id = -1;
};

// One program of a bank, for the program drop-down.
struct qvxCachedPresetName {
    std::string name;
    int32_t index = -1;
};

class qvxPresetManager {
public:
    // Reads the cache from the disk.
    explicit qvxPresetManager(int32_t firstWritableBankID);
    virtual ~qvxPresetManager();
    qvxPresetManager(const qvxPresetManager&) = delete;
    qvxPresetManager& operator=(const qvxPresetManager&) = delete;

    // ------------------------------------------------ queries, from the cache
    std::vector<qvxCachedBank> getCachedBankNames();
    // Empty for a bank that is not cached.
    std::vector<qvxCachedPresetName> getCachedPresetNames(int32_t bank);
    // "<EMPTY>" when the bank holds no such program.
    std::string getPresetName(int32_t bank, int32_t index);
    int32_t getPresetsInBank(int32_t bank);
    // Whether a valid bank of that id exists.
    bool checkBankID(int32_t id);
    // The lowest valid bank id; -1 when there is none.
    int32_t getFirstAvailableBankID();
    int32_t getFirstWritableBankID() const { return m_firstWritableBankID; }

    // ------------------------------------------------ programs and banks on disk
    // The data of one program, read from its bank file now. data is cleared
    // first; head (when given) receives the record head. True when the
    // program was found with at least one byte of data.
    bool getPresetContent(int32_t bank, int32_t index, std::vector<uint8_t>& data, qvxBankPresetHead* head);
    // The listed program whose data is exactly these bytes, as {bank,
    // index}: the bank preferred first, then every bank by id. {-1, -1}
    // when no program holds them.
    std::pair<int32_t, int32_t> findProgram(const uint8_t* data, int32_t size, int32_t preferredBank);
    // Stores data (size bytes) as program index of the bank, replacing a
    // program of that index; index -1 takes the first free one. With no data
    // the program is deleted. A non-empty bank name renames the bank. The
    // index used, or -1: factory bank (with its message), bank unreadable,
    // index beyond 127, bank full, or the bank file could not be written
    // (the old file then stays as it was).
    int32_t savePresetToBank(const std::string& bankName, int32_t bank, const std::string& programName,
                             int32_t index, const uint8_t* data, int32_t size);
    // Gives the bank a new name and leaves every other byte of its file as it
    // was. False: factory bank (with its message), empty name, bank missing
    // or damaged (with its message), or the file could not be written (the
    // old file then stays as it was).
    bool renameBank(int32_t bank, const std::string& name);
    // False for a factory bank, after telling the user. Takes no lock.
    bool isBankWritable(int32_t id);
    // A new bank "Empty bank" under the first free id; -1, after telling
    // the player, when every id is taken or the file cannot be written.
    int32_t newBank();
    // Removes bank id, and no other. The last bank file left is emptied
    // instead. The bank id to select next (the lowest existing one), or -1:
    // no bank (-1) or a factory bank (each with its message), no bank file
    // at all, or the file could not be removed.
    int32_t deleteBank(int32_t bank);
    // Rebuilds the cache from the disk.
    void buildCache();

    // ------------------------------------------------ export and import
    // A copy of the bank file; an existing destination is replaced.
    bool exportBank(int32_t bank, const std::string& destination);
    // One program file per program, "<prefix><index, 2 digits>_<name>.<extension>";
    // names are made fit for a file name in the prefix's folder. Programs
    // that cannot be written are skipped. Always true.
    bool exportPresetsInBank(int32_t bank, const std::string& prefix, const std::string& extension);
    // The program file of one program; false when there is no such program
    // or the file cannot be written.
    bool exportPreset(int32_t bank, int32_t index, const std::string& destination);
    // Copies a bank file from anywhere under the first free id: the new id,
    // or -1 when no id is free, the source is no readable bank, or the new
    // bank cannot be written or read back. Never overwrites a bank.
    int32_t importBank(const std::string& source);
    // The whole bank file, byte for byte; false when missing, unreadable or
    // empty (data then empty).
    bool getBankContent(int32_t bank, std::vector<uint8_t>& data);

    // ------------------------------------------------ the file layer (lock held)
    // "<data folder>/banks/<id>.bank"; empty while there is no data folder.
    std::string getBankFileName(int32_t bank);
    // The header, and all records up to the first damaged one (at most 128)
    // when records is given. False when the file is missing, short or not
    // version 2.
    bool readBank(const std::string& file, qvxBankHeader& header, qvxBankPresetList* records);
    // Replaces the file with header and records: written beside it and
    // renamed over it, so a failed write keeps the old file. Creates the
    // bank folder when it is missing. False (errno telling why, logged) when
    // the file could not be written; the caller tells the player.
    bool writeBank(const std::string& file, const qvxBankHeader& header, const qvxBankPresetList* records);

private:
    void buildCacheOneBank(int32_t id);
    // What a factory bank refuses; each says so in its own words.
    enum class Refused { save, deleteProgram, rename, deleteBank };
    // Shows the factory-bank message for what was refused.
    static void tellFactoryBank(Refused what = Refused::save);
    // Tells the player what was not done because the bank file at path
    // could not be written, and why (error: an errno value).
    static void tellNotWritten(const char* what, const std::string& path, int error);
    // Why a new program found no place: the bank holds all it can.
    static void tellBankFull(int32_t bank);

    std::vector<qvxCachedPreset> m_cache;     // every program of every valid bank, banks by id
    std::vector<qvxCachedPreset> m_staging;   // filled while the cache is rebuilt
    int32_t m_firstWritableBankID;            // lower ids are factory banks
    std::vector<qvxCachedBank> m_banks;       // valid banks by ascending id
};

// The shared manager, made on first use; the caller holds one reference.
// The argument (the first writable bank id) counts only when the manager is
// made.
qvxPresetManager* createPresetManager(int32_t firstWritableBankID);
// Drops one reference; the last one deletes the manager.
void releasePresetManager(qvxPresetManager* manager);
// References held now (0 when no manager exists).
int32_t qvxPresetManagerReferences();
// The manager's process-wide lock.
std::recursive_mutex& qvxPresetManagerLock();
