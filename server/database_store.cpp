/*
 * Keeps a database's records in shared, copy-on-write slots. It loads them from the file's bytes,
 * saves them either as a whole file or as journal entries, and can roll changes back. Record,
 * NewRecord and DeleteRecord log each change in FUndo, FDirty and FDeleted. MarkSaved or Baseline
 * then fixes the current state as the stored one, and Rollback returns to it. A whole write reuses
 * the file bytes of untouched records through their Offset/Length places, and TakePlaces or
 * TakeSnapshotPlaces afterwards point them at the new file. Field columns are filled lazily under
 * FColumnsLock, and TDatabaseLock holds an exclusive lock on the database file for the process.
 */
#include "server/database_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <set>
#include <thread>

#include "platform/rtl/file_io.h"
#include "platform/rtl/invariant.h"
#include "platform/rtl/streams.h"

namespace {

// A database file holds at most this many records; a larger count is a corrupt file.
constexpr std::int32_t MaxRecords = 10'000'000;

// The fewest bytes a record takes in the file: every field in its shortest form, as an empty
// record is written.  A count of records is believed only as far as the bytes left can hold.
std::size_t MinRecordBytes() {
  // Worked out once, on first call, by writing a default record; the static's initialisation is
  // thread-safe, so concurrent first calls agree.
  static const std::size_t Bytes = [] {
    std::string Out;
    TValueWriter W(Out);
    WriteItemRecord(W, ItemRecord{}, TRecordForm::File);
    return Out.size();
  }();
  return Bytes;
}

}  // namespace

// The first character draws from 25 letters, so it lies in 'A'-'Y'. The other seven draw 0-35,
// where 0-25 map to letters and 26-35 to digits; for example, R = 30 gives '4'.
std::string TRecordCodeGenerator::Next() {
  std::string Code(8, ' ');
  Code[0] = static_cast<char>('A' + std::uniform_int_distribution<int>(0, 24)(FGenerator));
  std::uniform_int_distribution<int> Any(0, 35);
  for (int i = 1; i < 8; ++i) {
    const int R = Any(FGenerator);
    Code[i] = static_cast<char>(R < 26 ? 'A' + R : '0' + (R - 26));
  }
  return Code;
}

// Leading bytes up to ' ' (blanks and control characters) and one '+' are skipped, and the rest
// must be wholly digits, with an optional minus sign that from_chars accepts. So " +41" gives
// "42", "-5" gives "-4", and "12 ", "" or "2147483647" all give "1".
std::string NextRecordCounter(const std::string& Counter) {
  std::size_t Start = 0;
  while (Start < Counter.size() && static_cast<unsigned char>(Counter[Start]) <= ' ') ++Start;
  long long Value = 0;
  const char* First = Counter.data() + Start;
  const char* Last = Counter.data() + Counter.size();
  if (First < Last && *First == '+') ++First;
  const auto [End, Error] = std::from_chars(First, Last, Value);
  if (Error != std::errc() || End != Last || First == Last || Value >= INT32_MAX) return "1";
  return std::to_string(Value + 1);
}

void TDatabase::CheckWritable() const {
  if (FLoadFailed) throw Exception("The database file could not be read; it is not changed");
}

// FIndex holds the last index per code because RebuildIndex walks upward and later duplicates
// overwrite earlier ones.
int TDatabase::FindRecordIndex(const std::string& Code) const {
  const auto Found = FIndex.find(Code);
  return Found == FIndex.end() ? -1 : Found->second;
}

void TDatabase::RebuildIndex() {
  FIndex.clear();
  FIndex.reserve(FRecords.size());
  for (std::size_t i = 0; i < FRecords.size(); ++i)
    FIndex[FRecords[i].Record->Code] = static_cast<int>(i);
}

// The first changing access since a save logs the old slot, whose record pointer is still shared
// with snapshots and with Rollback, and then swaps in a private copy. Later accesses edit that
// copy directly. An out-of-range Index throws from at.
ItemRecord& TDatabase::Record(int Index) {
  TSlot& Slot = FRecords.at(static_cast<std::size_t>(Index));
  if (!Slot.Dirty) {
    FUndo.push_back({TUndo::Put, Index, Slot});
    Slot.Record = std::make_shared<ItemRecord>(*Slot.Record);
    MarkDirty(Slot, Index);
  }
  // Every changing access drops the file place, so the next whole write encodes this record anew
  // instead of copying its old bytes.
  Slot.Length = 0;
  Touch(Index);
  return *Slot.Record;
}

// Codes are drawn until one is unused in FIndex. The counter advances even when no field is of
// kind "Record Counter".
int TDatabase::NewRecord(TRecordCodeGenerator& Codes) {
  auto Record = std::make_shared<ItemRecord>();
  Record->Name = "Untitled";
  do {
    Record->Code = Codes.Next();
  } while (FIndex.count(Record->Code) != 0);
  RecordCounter = NextRecordCounter(RecordCounter);
  for (int i = 0; i < 10; ++i)
    if (Config.DetailKinds[i] == "Record Counter") Record->Details[i] = RecordCounter;
  for (int i = 0; i < 6; ++i)
    if (Config.OtherKinds[i] == "Record Counter") Record->Others[i] = RecordCounter;
  Record->Grid3Rows = 2;
  Record->Grid4Rows = 2;
  for (int i = 0; i < 6; ++i) Record->Images[i].Title = "Untitled " + std::to_string(i + 1);
  const int Index = Count();
  // Touched before the push while Index equals the old count; SyncColumns treats an index equal to
  // a column's size as an append.
  Touch(Index);
  FIndex[Record->Code] = Index;
  FRecords.push_back({std::move(Record), 0, 0});
  MarkDirty(FRecords.back(), Index);
  // An Append entry carries no slot: Rollback just pops the last record.
  FUndo.push_back({TUndo::Append, Index, {}});
  Changed = true;
  return Index;
}

// Columns are dropped because every later record's index shifts down by one.
void TDatabase::DeleteRecord(int Index) {
  DropColumns();
  const std::string Code = FRecords.at(static_cast<std::size_t>(Index)).Record->Code;
  FUndo.push_back({TUndo::Delete, Index, FRecords[static_cast<std::size_t>(Index)]});
  FRecords.erase(FRecords.begin() + Index);
  // Only records of the stored state are listed, by their index at deletion time. With 5 stored
  // records, deleting index 1 and then index 3 gives FDeleted {1, 3} and FSavedCount 3. A deleted
  // new record just leaves FDirty.
  if (Index < FSavedCount) {
    FDeleted.push_back(Index);
    --FSavedCount;
  }
  // The change list and the code index follow the records that moved up.
  std::vector<int> Dirty;
  for (int At : FDirty)
    if (At != Index) Dirty.push_back(At > Index ? At - 1 : At);
  FDirty = std::move(Dirty);
  for (auto& Entry : FIndex)
    if (Entry.second > Index) --Entry.second;
  // When the code's entry points at Index, it is moved to the nearest earlier record with the same
  // code, or removed when there is none.
  const auto Found = FIndex.find(Code);
  if (Found != FIndex.end() && Found->second == Index) {
    int Earlier = Index - 1;
    while (Earlier >= 0 && FRecords[static_cast<std::size_t>(Earlier)].Record->Code != Code) --Earlier;
    if (Earlier >= 0)
      Found->second = Earlier;
    else
      FIndex.erase(Found);
  }
  Changed = true;
}

// Clearing Dirty makes the next Record call copy again, so the state stored now stays shared and
// unchanged.
void TDatabase::MarkSaved() {
  for (int Index : FDirty)
    if (static_cast<std::size_t>(Index) < FRecords.size()) FRecords[Index].Dirty = false;
  FDirty.clear();
  Changed = false;
  Baseline();
}

void TDatabase::Baseline() {
  FUndo.clear();
  FDeleted.clear();
  // FSavedCount and FSavedHeader are what Rollback and JournalEntry measure the next changes
  // against.
  FSavedCount = Count();
  FSavedHeader = HeaderBytes();
}

std::string TDatabase::HeaderBytes() const {
  std::string Out;
  TValueWriter W(Out);
  WriteHeader(W);
  return Out;
}

// Undo entries are replayed newest first, so each one's Index matches the list as it was when that
// entry was logged. A Put restores the old slot, including its place and Dirty false.
void TDatabase::Rollback() {
  for (auto It = FUndo.rbegin(); It != FUndo.rend(); ++It) {
    const auto At = FRecords.begin() + It->Index;
    switch (It->Kind) {
      case TUndo::Put:
        *At = std::move(It->Slot);
        break;
      case TUndo::Append:
        FRecords.pop_back();
        break;
      case TUndo::Delete:
        FRecords.insert(At, std::move(It->Slot));
        break;
    }
  }
  FUndo.clear();
  for (TSlot& Slot : FRecords) Slot.Dirty = false;
  FDirty.clear();
  FDeleted.clear();
  FSavedCount = Count();
  // FSavedHeader is empty only until the first Baseline; the header then stays as it is.
  if (!FSavedHeader.empty()) {
    TValueReader R(FSavedHeader);
    ReadHeader(R);
  }
  DropColumns();
  RebuildIndex();
  Changed = false;
}

namespace {

// The records deleted by a journal entry come first in it: this tag (no header starts with it),
// their count and their indexes, 4 bytes each.
constexpr std::string_view DeleteTag("QNJDEL01", 8);

// Little-endian order: 0x01020304 is appended as bytes 04 03 02 01.
void PutLE32(std::string& Out, std::uint32_t Value) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<char>(Value >> (8 * i)));
}

// Reads the first four bytes; callers check that four are there.
std::uint32_t GetLE32(std::string_view Bytes) {
  std::uint32_t Value = 0;
  for (std::size_t i = 0; i < 4; ++i) Value |= static_cast<std::uint32_t>(static_cast<unsigned char>(Bytes[i])) << (8 * i);
  return Value;
}

}  // namespace

// Deletes come first, in the order they were made, and the dirty indexes are current positions, so
// replay must delete before it puts. Sorting the indexes makes new records arrive in order at
// index == count, which is what ApplyJournalEntry requires.
std::string TDatabase::JournalEntry() const {
  std::string Out;
  if (!FDeleted.empty()) {
    Out.append(DeleteTag);
    PutLE32(Out, static_cast<std::uint32_t>(FDeleted.size()));
    for (int Index : FDeleted) PutLE32(Out, static_cast<std::uint32_t>(Index));
  }
  TValueWriter W(Out);
  WriteHeader(W);
  std::vector<int> Indexes = FDirty;
  std::sort(Indexes.begin(), Indexes.end());
  W.WriteInteger(static_cast<std::int32_t>(Indexes.size()));
  for (int Index : Indexes) {
    W.WriteInteger(Index);
    WriteItemRecord(W, *FRecords[static_cast<std::size_t>(Index)].Record, TRecordForm::File);
  }
  return Out;
}

void TDatabase::ApplyJournalEntry(std::string_view Entry) {
  // Everything is read before anything is changed.
  std::vector<std::int32_t> Deletes;
  std::int32_t End = Count();
  if (Entry.substr(0, DeleteTag.size()) == DeleteTag) {
    Entry.remove_prefix(DeleteTag.size());
    if (Entry.size() < 4) throw EReadError();
    const std::uint32_t Number = GetLE32(Entry);
    Entry.remove_prefix(4);
    // More deletes than records, or fewer than 4 bytes per listed index, means a malformed entry.
    // Each index must then lie below the count left after the deletes before it: with 3 records,
    // {2, 2} fails on the second.
    if (Number > static_cast<std::uint32_t>(End) || Entry.size() / 4 < Number) throw EReadError();
    for (std::uint32_t i = 0; i < Number; ++i, Entry.remove_prefix(4)) {
      const std::uint32_t Index = GetLE32(Entry);
      if (Index >= static_cast<std::uint32_t>(End)) throw EReadError();
      Deletes.push_back(static_cast<std::int32_t>(Index));
      --End;
    }
  }
  TValueReader R(Entry);
  // The header is decoded into a scratch database, so a failure leaves this one's header
  // untouched.
  TDatabase Header;
  Header.ReadHeader(R);
  const std::int32_t Puts = R.ReadInteger();
  // Each change is an index (two bytes at least) and a record.
  if (Puts < 0 || Puts > MaxRecords || static_cast<std::size_t>(Puts) > R.Remaining() / (MinRecordBytes() + 2))
    throw EReadError();
  std::vector<std::pair<std::int32_t, std::shared_ptr<ItemRecord>>> Records;
  for (std::int32_t i = 0; i < Puts; ++i) {
    const std::int32_t Index = R.ReadInteger();
    // Records only change in place or are appended in order: anything else is a foreign entry.
    if (Index < 0 || Index > End || Index >= MaxRecords) throw EReadError();
    if (Index == End) ++End;
    auto Record = std::make_shared<ItemRecord>();
    ReadItemRecord(R, *Record, TRecordForm::File);
    Records.emplace_back(Index, std::move(Record));
  }
  // Trailing bytes after the last record also reject the entry.
  if (!R.AtEnd()) throw EReadError();
  Config = std::move(Header.Config);
  HeaderStrings = std::move(Header.HeaderStrings);
  Reserved10 = std::move(Header.Reserved10);
  StringList = std::move(Header.StringList);
  Reserved20 = std::move(Header.Reserved20);
  RecordCounter = std::move(Header.RecordCounter);
  // Columns are dropped before any index shifts or record is replaced.
  DropColumns();
  for (std::int32_t Index : Deletes) FRecords.erase(FRecords.begin() + Index);
  for (auto& [Index, Record] : Records) {
    if (Index == Count())
      FRecords.push_back({std::move(Record), 0, 0});
    else
      FRecords[static_cast<std::size_t>(Index)] = {std::move(Record), 0, 0};
  }
  FSavedCount = Count();
  if (!Deletes.empty()) RebuildIndex();
}

namespace {

const std::string& FieldText(const ItemRecord& R, int Field) {
  // For example, Field 15 is Details[5] and Field 23 is Others[2].
  return Field < 10    ? R.Descriptions[static_cast<std::size_t>(Field)]
         : Field < 20  ? R.Details[static_cast<std::size_t>(Field - 10)]
         : Field == 20 ? R.Name
                       : R.Others[static_cast<std::size_t>(Field - 21)];
}

}  // namespace

// Duplicates are removed so each touched record is applied once per column. Each column's field
// number is its position in FColumns.
void TDatabase::SyncColumns() const {
  if (FTouched.empty()) return;
  std::sort(FTouched.begin(), FTouched.end());
  FTouched.erase(std::unique(FTouched.begin(), FTouched.end()), FTouched.end());
  for (auto& Column : FColumns) {
    if (!Column) continue;
    const int Field = static_cast<int>(&Column - FColumns.data());
    TFieldColumn& C = *Column;
    for (int Index : FTouched) {
      if (Index < 0 || static_cast<std::size_t>(Index) >= FRecords.size()) continue;
      const std::string& Text = FieldText(*FRecords[static_cast<std::size_t>(Index)].Record, Field);
      const auto At = static_cast<std::size_t>(Index);
      if (At < C.Starts.size() && C.At(At) == Text) continue;
      // Starts and Lengths are 32-bit, so a column whose text would pass UINT32_MAX is dropped
      // instead.
      if (C.Text.size() + Text.size() > UINT32_MAX) {
        Column.reset();
        break;
      }
      if (At < C.Starts.size()) {
        // The replaced text stays in Text and only counts as waste.
        C.Waste += C.Lengths[At];
      } else if (At == C.Starts.size()) {
        C.Starts.push_back(0);
        C.Lengths.push_back(0);
      } else {
        Column.reset();  // a gap: made anew below when asked for
        break;
      }
      C.Starts[At] = static_cast<std::uint32_t>(C.Text.size());
      C.Lengths[At] = static_cast<std::uint32_t>(Text.size());
      C.Text += Text;
    }
    // A column that is mostly waste, or does not cover every record, is made anew.
    if (Column && (C.Starts.size() != FRecords.size() || (C.Waste > C.Text.size() / 2 && C.Waste > (1u << 20))))
      Column.reset();
  }
  FTouched.clear();
}

// Returns null for a field outside 0-26 or when the field's texts together pass UINT32_MAX; 16
// bytes per record is only the initial reservation.
const TFieldColumn* TDatabase::Column(int Field) const {
  if (Field < 0 || Field >= ColumnFields) return nullptr;
  std::lock_guard<std::mutex> Lock(FColumnsLock);
  SyncColumns();
  std::unique_ptr<TFieldColumn>& Column = FColumns[static_cast<std::size_t>(Field)];
  if (Column) return Column.get();
  auto Made = std::make_unique<TFieldColumn>();
  Made->Starts.reserve(FRecords.size());
  Made->Lengths.reserve(FRecords.size());
  Made->Text.reserve(FRecords.size() * 16);
  for (const TSlot& Slot : FRecords) {
    const std::string& Text = FieldText(*Slot.Record, Field);
    if (Made->Text.size() + Text.size() > UINT32_MAX) return nullptr;
    Made->Starts.push_back(static_cast<std::uint32_t>(Made->Text.size()));
    Made->Lengths.push_back(static_cast<std::uint32_t>(Text.size()));
    Made->Text += Text;
  }
  Column = std::move(Made);
  FColumnsMade = true;
  return Column.get();
}

// The set keeps values sorted and the scan stops at the sixth distinct one, leaving the field
// empty. Values "b", "a", "a" give "a b ".
void TDatabase::RecomputeDistinctValues(int Description) {
  std::set<std::string> Values;
  for (const auto& Slot : FRecords) {
    const std::string& Value = Slot.Record->Descriptions[Description];
    if (Value.empty()) continue;
    Values.insert(Value);
    if (Values.size() > 5) {
      Config.DistinctValues[Description].clear();
      return;
    }
  }
  std::string Text;
  for (const auto& Value : Values) Text += Value + " ";
  Config.DistinctValues[Description] = std::move(Text);
}

// Sized for the loaded file plus headroom for the header and changed records.
std::string TDatabase::SaveToBytes() const {
  std::string Out;
  Out.reserve(FSource.size() + 4096);
  WriteFile([&Out](std::string_view Piece) { Out.append(Piece); });
  return Out;
}

void TDatabase::WriteHeader(TValueWriter& W) const {
  const TConfiguration& C = Config;
  WriteStringArray(W, HeaderStrings);
  WriteStringArray(W, Reserved10);
  W.WriteStrings(StringList);
  W.WriteString(C.ConfigString1);
  W.WriteString(C.ConfigString2);
  W.WriteBoolean(C.ConfigFlag);
  W.WriteString(C.StatusWord);
  W.WriteString(C.DateFormat);
  for (int i = 0; i < 8; ++i)
    W.WriteString(i == diRecords ? std::to_string(FRecords.size()) : C.DatabaseInfo[i]);
  WriteStringArray(W, C.DistinctValues);
  WriteStringArray(W, Reserved20);
  WriteStringArray(W, C.DescriptionKinds);
  W.WriteString(RecordCounter);
  WriteFieldNames(W, C);
  W.WriteInteger(C.Grid3Columns);
  W.WriteInteger(C.Grid4Columns);
  for (const auto& Tree : C.DescriptionTrees) WriteDescriptionTree(W, Tree);
}

void TDatabase::WriteFile(const std::function<void(std::string_view Piece)>& Put) const {
  // A released database has its untouched records on disk only: they are written anew.
  WriteFileFrom(FSource, Put, nullptr);
}

void TDatabase::WriteFileFrom(std::string_view Source, const std::function<void(std::string_view Piece)>& Put,
                              std::vector<TPlace>* Placed) const {
  WriteSnapshot(Snapshot(), Source, Put, Placed);
}

// The header is encoded now, and records are shared by pointer; the assertion holds because Record
// zeroes Length whenever it marks a slot dirty.
TDatabase::TSnapshot TDatabase::Snapshot() const {
  TSnapshot Out;
  Out.Header = HeaderBytes();
  Out.Records.reserve(FRecords.size());
  for (const TSlot& Slot : FRecords) {
    // A place is kept only for a record untouched since it was read or written there.
    QN_ASSERT(Slot.Length == 0 || !Slot.Dirty);
    Out.Records.push_back({Slot.Record, {Slot.Offset, Slot.Length}});
  }
  return Out;
}

// Static and reading only the snapshot, so it can run on another thread while the database
// changes.
void TDatabase::WriteSnapshot(const TSnapshot& Snapshot, std::string_view Source,
                              const std::function<void(std::string_view Piece)>& Put, std::vector<TPlace>* Placed) {
  std::string Out = Snapshot.Header;
  TValueWriter W(Out);
  W.WriteInteger(static_cast<std::int32_t>(Snapshot.Records.size()));
  if (Placed) Placed->clear();
  // Untouched records go out as the bytes they were read from, neighbours in one piece.
  std::size_t From = 0, To = 0, Written = 0;
  auto FlushOut = [&] {
    if (!Out.empty()) Put(Out);
    Written += Out.size();
    Out.clear();
  };
  auto FlushSource = [&] {
    if (To > From) Put(Source.substr(From, To - From));
    Written += To - From;
    From = To = 0;
  };
  for (const auto& Entry : Snapshot.Records) {
    const TPlace& Place = Entry.Place;
    // Where this record starts in the output: only one kind of piece waits at a time.
    const std::size_t At = Written + Out.size() + (To - From);
    // A place is reused only if it lies within Source; an empty Source thus encodes every record.
    if (Place.Length != 0 && Place.Offset + Place.Length <= Source.size()) {
      FlushOut();
      // To <= From means no source run is pending; a place starting where the run ends extends it,
      // so neighbours at 100-150 and 150-200 go out as one 100-byte piece.
      if (To <= From || To != Place.Offset) {
        FlushSource();
        From = Place.Offset;
      }
      To = Place.Offset + Place.Length;
      if (Placed) Placed->push_back({At, Place.Length});
    } else {
      FlushSource();
      WriteItemRecord(W, *Entry.Record, TRecordForm::File);
      if (Placed) Placed->push_back({At, Written + Out.size() - At});
      // Encoded records are flushed in chunks of about 1 MiB to bound memory.
      if (Out.size() >= (1u << 20)) FlushOut();
    }
  }
  FlushOut();
  FlushSource();
}

// A record copied by Record since the snapshot has a new pointer and loses its place. A length
// mismatch in Places drops every place.
void TDatabase::TakeSnapshotPlaces(const TSnapshot& Snapshot, const std::vector<TPlace>& Places) {
  const bool Known = Places.size() == Snapshot.Records.size();
  for (std::size_t i = 0; i < FRecords.size(); ++i) {
    TSlot& Slot = FRecords[i];
    if (Known && i < Places.size() && Slot.Record.get() == Snapshot.Records[i].Record.get()) {
      Slot.Offset = Places[i].Offset;
      Slot.Length = Places[i].Length;
    } else {
      Slot.Length = 0;
    }
  }
  // The places now refer to the new file, so the old source bytes are dropped.
  ForgetPlaces();
}

// Undo slots keep places in the old file; zeroing them makes restored records get written anew.
void TDatabase::ForgetPlaces() {
  // The file the places of the undo list refer to is gone.
  for (TUndo& Undo : FUndo) Undo.Slot.Length = 0;
  // Swapping with an empty string frees the buffer, which clear alone might keep.
  std::string().swap(FSource);
  FSourceReleased = true;
}

void TDatabase::ReleaseSource() {
  std::string().swap(FSource);
  FSourceReleased = true;
}

void TDatabase::TakePlaces(const std::vector<TPlace>& Places) {
  // On a count mismatch nothing changes, and the source is not released.
  if (Places.size() != FRecords.size()) return;
  for (std::size_t i = 0; i < Places.size(); ++i) {
    FRecords[i].Offset = Places[i].Offset;
    FRecords[i].Length = Places[i].Length;
  }
  ForgetPlaces();
}

// Must read fields in exactly the order WriteHeader writes them.
void TDatabase::ReadHeader(TValueReader& R) {
  TConfiguration& C = Config;
  ReadStringArray(R, HeaderStrings);
  ReadStringArray(R, Reserved10);
  StringList = R.ReadStrings();
  C.ConfigString1 = R.ReadString();
  C.ConfigString2 = R.ReadString();
  C.ConfigFlag = R.ReadBoolean();
  C.StatusWord = R.ReadString();
  C.DateFormat = R.ReadString();
  ReadStringArray(R, C.DatabaseInfo);
  ReadStringArray(R, C.DistinctValues);
  ReadStringArray(R, Reserved20);
  ReadStringArray(R, C.DescriptionKinds);
  RecordCounter = R.ReadString();
  ReadFieldNames(R, C);
  C.Grid3Columns = R.ReadInteger();
  C.Grid4Columns = R.ReadInteger();
  for (auto& Tree : C.DescriptionTrees) Tree = ReadDescriptionTree(R);
}

void TDatabase::LoadFromBytes(std::string Bytes) {
  FSource = std::move(Bytes);
  FSourceReleased = false;
  Decode(FSource);
}

// Places are offsets into Bytes, which the caller must keep valid for any write that reuses them.
void TDatabase::LoadInPlace(std::string_view Bytes) {
  std::string().swap(FSource);
  FSourceReleased = true;
  Decode(Bytes);
}

void TDatabase::Decode(std::string_view Bytes) {
  DropColumns();
  FLoaded = false;
  FLoadFailed = false;
  FRecords.clear();
  FDirty.clear();
  FUndo.clear();
  FDeleted.clear();
  TValueReader R(Bytes);
  try {
    ReadHeader(R);
    const std::int32_t Records = R.ReadInteger();
    // A count cannot exceed what the remaining bytes could hold: with 1000 bytes left and a
    // 50-byte minimum record, at most 20.
    if (Records < 0 || Records > MaxRecords ||
        static_cast<std::size_t>(Records) > R.Remaining() / MinRecordBytes())
      throw EReadError();
    FRecords.reserve(static_cast<std::size_t>(Records));
    for (std::int32_t i = 0; i < Records; ++i) {
      auto Record = std::make_shared<ItemRecord>();
      const std::size_t Start = R.Position();
      ReadItemRecord(R, *Record, TRecordForm::File);
      // Each record's place is the exact byte span it was decoded from.
      FRecords.push_back({std::move(Record), Start, R.Position() - Start});
    }
    FLoaded = true;
  } catch (const Exception&) {
    // Records read before the error stay loaded; CheckWritable then refuses saves.
    FLoadFailed = true;
  }
  RebuildIndex();
  FSavedCount = Count();
  Changed = false;
}

// ---- The database file's lock -----------------------------------------------------------------

TDatabaseLock::TResult TDatabaseLock::Acquire(const std::string& Path, int WaitMs) {
  // Any lock already held is let go before trying again.
  Release();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
  for (;;) {
    // Without waiting for the open, and never as a terminal: whatever stands under the name, the
    // load says what it is.
    const int fd = ::open(Path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    struct stat opened {};
    // Only a regular file owned by the effective user is locked; anything else is reported as no
    // file.
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid())) {
      ::close(fd);
      return TResult::NoFile;  // nothing of ours: the load refuses it
    }
    if (fd < 0) {
      const int error = errno;
      struct stat named {};
      if (error == ENOENT || ::lstat(Path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
          named.st_uid != ::geteuid())
        return TResult::NoFile;
      // A file of ours that cannot be opened to be locked is not served unlocked.
      throw EDatabaseLocked("The database " + Path + " cannot be opened to be locked (" + std::strerror(error) +
                            "); it is not opened here");
    }
    // Group or other read/write bits (066) matter only when files are Private.
    const bool openToOthers = FileAccess() == TFileAccess::Private && (opened.st_mode & 066) != 0;
    switch (TryLockFile(fd, true)) {
      case TLockOutcome::Locked: {
        // The name may have passed to a whole write's new file between the open and the lock.
        if (NamesFile(Path, opened)) {
          FFd = fd;
          return openToOthers ? TResult::OpenToOthers : TResult::Locked;
        }
        break;
      }
      case TLockOutcome::Unsupported: {
        // errno is saved across close so the caller still sees the lock failure.
        const int error = errno;  // for the caller's message
        ::close(fd);
        errno = error;
        FUnlockable = true;
        return TResult::Unlockable;
      }
      case TLockOutcome::Held:
        // A file others can open and that is held is refused at once, without waiting.
        if (openToOthers) {
          ::close(fd);
          char mode[8];
          std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(opened.st_mode & 07777));
          throw EDatabaseLocked("The database " + Path + " can be opened by other users (mode " + mode +
                                ") and another process holds its lock, perhaps one of theirs: it is not opened "
                                "here until that process lets it go (it is then made anew for this user alone) "
                                "or a copy replaces it (cp, then mv the copy over it)");
        }
        break;
    }
    ::close(fd);
    // At least one attempt is made even with WaitMs 0, and retries come every 10 ms until the
    // deadline.
    if (std::chrono::steady_clock::now() >= until) return TResult::Held;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int TDatabaseLock::LockNew(int Fd) {
  // The lock is taken on a close-on-exec duplicate that the caller later passes to Take; Fd itself
  // stays the caller's.
  const int lock = ::fcntl(Fd, F_DUPFD_CLOEXEC, 0);
  if (lock < 0)
    throw EDatabaseLocked(std::string("The new file of a database cannot be locked: ") + std::strerror(errno));
  switch (TryLockFile(lock, true)) {
    case TLockOutcome::Locked:
      return lock;
    case TLockOutcome::Unsupported:
      ::close(lock);
      return -1;
    case TLockOutcome::Held:
      break;
  }
  ::close(lock);
  throw EDatabaseLocked("The new file of a database is locked by another process");
}

// The previous lock is released first; a -1 lock makes Unlockable true from now on.
void TDatabaseLock::Take(int Lock) {
  Release();
  FFd = Lock;
  if (Lock < 0) FUnlockable = true;
}

void TDatabaseLock::Release() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}
