/*
 * Serves each request that the CGI dispatcher hands over. ExecRequest takes the command from the
 * user agent text, where the first letter picks the handler and the next eight characters usually
 * carry a record code. It finds the database from the Database field or from the text after the
 * colon, opens that database when it is not the one held, and replies with HTML text or streamed
 * bytes. FDatabase and FFile hold the one open database, and StartUp and ShutDown swap it. A
 * journal fold still running on a closed file waits in FClosing until Idle, StartUp or FormClose
 * finishes it. Changes are stored at once through SaveDatabase, and whatever a request leaves
 * unstored is rolled back when the request ends.
 */
#include "server/qnserver_form.h"

#include <utility>

#include "server/data_import.h"
#include "server/definition_table.h"
#include "platform/rtl/file_io.h"
#include "platform/sys/files.h"
#include "server/report_data.h"
#include "server/search_index.h"
#include "server/searches.h"
#include "server/server_functions.h"
#include "records/server_names.h"

namespace {

const char* const InvalidRequest = "<HTML>Invalid Request</HTML>";
const char* const ErrorLocalMode = kErrorLocalModeReply;

bool StartsWith(const std::string& Text, const char* Prefix) { return Text.rfind(Prefix, 0) == 0; }

// Empty when From is past the end; otherwise substr clips Count, so Part("G12", 1, 8) gives "12".
std::string Part(const std::string& Text, std::size_t From, std::size_t Count) {
  return From < Text.size() ? Text.substr(From, Count) : std::string();
}

// False when a command that uses its record code (or image slot) as a file name carries one
// that is not a plain code.
bool FileCommandIsSafe(const std::string& UA) {
  // RS and RR carry the code from the third character. IS and IR carry a slot digit from 1 to 6
  // and then the code, so "IS3AB12" gives slot '3' and code "AB12". Any command starting with D
  // carries the code from the second character.
  if (StartsWith(UA, "RS") || StartsWith(UA, "RR")) return IsSafeRecordCode(Part(UA, 2, 8));
  if (StartsWith(UA, "IS") || StartsWith(UA, "IR"))
    return UA.size() > 2 && UA[2] >= '1' && UA[2] <= '6' && IsSafeRecordCode(Part(UA, 3, 8));
  if (StartsWith(UA, "D")) return IsSafeRecordCode(Part(UA, 1, 8));
  return true;
}

}  // namespace

// However the request ends: what it changed and did not store is dropped (the client was told
// it failed), and the request pointer is cleared.
struct TQNServerForm::TRequestScope {
  TQNServerForm& Form;
  // FRequest stays set only for the life of the scope; LogLine and the reply helpers depend on it.
  TRequestScope(TQNServerForm& F, TServerRequest& Request) : Form(F) { Form.FRequest = &Request; }
  ~TRequestScope() {
    // Changes are rolled back before Idle runs, so Idle sees no unsaved changes and may start a
    // fold. FRequest is cleared last so that both steps can still write to the request log.
    Form.DropUnsavedChanges();
    Form.Idle();
    Form.FRequest = nullptr;
  }
};

TQNServerForm::TQNServerForm(std::string ProgramFolder, TComponent* AOwner)
    : TComponent(AOwner), FProgramFolder(std::move(ProgramFolder)) {
  // An empty folder becomes "/", and paths are later built by joining the folder and the file name
  // directly.
  if (FProgramFolder.empty() || FProgramFolder.back() != '/') FProgramFolder += '/';
}

TQNServerForm::~TQNServerForm() {
  try {
    FormClose();
  } catch (const Exception&) {
    // Nothing is left to report to: the file keeps its last saved state.
  }
}

void TQNServerForm::ESStaffFirstExecRequest(TObject*) {
  // With the paths cleared, the next request's path never matches, so ExecRequest opens the
  // database again.
  FCurrentPath.clear();
  FRequestedPath.clear();
  FBuffer.clear();
}

// TCloseFold::None is not Background, so ShutDown still finishes a fold under way but starts no
// new one.
void TQNServerForm::ESStaffLastExecRequest(TObject*) { ShutDown(TCloseFold::None); }

void TQNServerForm::FormClose() {
  // Now folds the current journal at once; then every fold left in FClosing is finished.
  ShutDown(TCloseFold::Now);
  for (auto& File : FClosing) File->FinishFold(nullptr, true);
  FClosing.clear();
}

void TQNServerForm::DropUnsavedChanges() {
  // Acts only when a database is open and has changes that were not stored.
  if (!FDatabase || !FDatabase->HasUnsavedChanges()) return;
  try {
    FDatabase->Rollback();
    LogLine("Changes to " + FCurrentPath + " that were not stored are dropped");
  } catch (const std::exception&) {
    // Rollback reads back bytes it wrote itself; nothing is left to report to.
  }
}

void TQNServerForm::Idle() {
  std::string Error;
  for (auto It = FClosing.begin(); It != FClosing.end();) {
    // Each waiting fold is polled without waiting; finished ones leave the list, and a finish that
    // reports an error is logged.
    if ((*It)->FinishFold(nullptr, false, &Error)) {
      if (!Error.empty()) LogLine("Cannot write " + (*It)->FileName() + " whole: " + Error);
      It = FClosing.erase(It);
    } else {
      ++It;
    }
  }
  if (!FDatabase || !FFile) return;
  Error.clear();
  if (FFile->FinishFold(FDatabase.get(), false, &Error) && !Error.empty())
    LogLine("Cannot write " + FCurrentPath + " whole: " + Error);
  // A new fold of the current file starts only when the database is writable, holds nothing
  // unsaved and the file says a fold is due.
  if (FDatabase->Writable() && !FDatabase->HasUnsavedChanges() && FFile->FoldDue())
    FFile->StartFold(*FDatabase);
}

void TQNServerForm::StartFold() {
  if (FDatabase && FFile && FDatabase->Writable() && FFile->HasJournal()) FFile->StartFold(*FDatabase);
}

void TQNServerForm::LogLine(const std::string& Text) {
  // Outside a request, log lines have nowhere to go and are dropped.
  if (FRequest) FRequest->WriteLogLine(Text);
}

void TQNServerForm::LogNotes() {
  if (FFile)
    for (const std::string& Note : FFile->TakeNotes()) LogLine(Note);
}

// ---------------------------------------------------------------------------------------------
// Dispatcher

void TQNServerForm::ExecRequest(TServerRequest& Request) {
  // Created first, so every return and every exception below runs the clean-up.
  TRequestScope Scope(*this, Request);
  Request.SetContentType("text/html");
  Request.WriteLogLines("Quick:" + Field("QuickSearch"), "Database:" + Field("Database"));
  FUserAgent = Request.GetUserAgent();
  const std::string& UA = FUserAgent;

  if (StartsWith(UA, "CreateDB")) {
    // "CreateDB:Stock;Default" gives Name "Stock" and Configuration "Default".
    const auto Colon = UA.find(':');
    const auto Semicolon = Colon == std::string::npos ? Colon : UA.find(';', Colon + 1);
    // A missing colon leaves Semicolon as npos too, so both missing cases are refused here.
    if (Semicolon == std::string::npos) return ReplyInvalidRequest();
    const std::string Name = UA.substr(Colon + 1, Semicolon - Colon - 1);
    const std::string Configuration = UA.substr(Semicolon + 1);
    if (!IsSafeDatabaseName(Name) || !IsSafeDatabaseName(Configuration))
      return ReplyInvalidRequest();
    // The database in use is closed with a background fold, and an empty database with no path
    // takes its place for CreateNewDatabase to fill.
    ShutDown(TCloseFold::Background);
    StartUp(std::string());
    CreateNewDatabase(Name, Configuration);
    return;
  }

  std::string Path;
  // The database name and any code used as a file name are checked before anything is opened.
  if (!ReturnDBFilePath(Path) || !FileCommandIsSafe(UA)) return ReplyInvalidRequest();
  FRequestedPath = Path;

  try {
    // The database is also opened again when none is held, for example after a lock failure reset
    // everything.
    if (FCurrentPath != FRequestedPath || !FDatabase) {
      ShutDown(TCloseFold::Background);
      StartUp(FRequestedPath);
    }
    FCommandLetter = UA[0];
    // A request with a Database field is a browser request; it reads the IM field and replies
    // nothing.
    if (FBrowserMode) {
      Field("IM");  // pictures for browsers are not served: the reply stays empty
      return;
    }
    // The letter and an eight-character record code.
    const std::string Command = UA.substr(0, 9);
    switch (FCommandLetter) {
      case 'G':
      case 'F':
      case 'N':
      case 'P':
        return SendRecord(Command);
      case 'E':
      case 'J':
        FDatabase->CheckWritable();
        // The new record is stored before it is sent back.
        FCurrentIndex = FDatabase->NewRecord(FCodes);
        SaveDatabase();
        return SendRecordAt(FCurrentIndex, Command);
      case 'D':
        FDatabase->CheckWritable();
        return DeleteRecord();
      case 'Z':
        return ::ProcessHTMLRequest(Context());
      case 'S':
        FDatabase->CheckWritable();
        return SaveRecord();
      case '1':
        return ::ReturnData(Context());
      case '2':
        return LoadSearch();
      case 'X':
        return FGridLines.UpdateGrid(Context());
      case 'B':
        return FGridLines.GenerateGridSummary(Context(), UA);
      case '3':
        return ::GenerateReport(Context());
      case '4':
        return ::SendGraphData(Context());
      case 'A':
        return SendAddressPrintStream();
      case 'Y':
        return BuildSearchIndex();
      case 'H':
        return Reply(FileExists(FRequestedPath) ? "<HTML>database found</HTML>"
                                                      : "<HTML>database not found</HTML>");
      case 'U':
        return SendDataFile(FUserListFile);
      case '5':
        return SendSearchDisplay();
      case 'R':
        // RS stores the body as <code>.res and RR sends that file back.
        if (StartsWith(UA, "RS")) return SaveDataFile(Part(UA, 2, 8) + ".res");
        if (StartsWith(UA, "RR")) return SendDataFile(Part(UA, 2, 8) + ".res");
        return;
      case 'I':
        // The slot digit becomes the extension, .im1 to .im6.
        if (StartsWith(UA, "IS")) return SaveDataFile(Part(UA, 3, 8) + ".im" + UA[2]);
        if (StartsWith(UA, "IR")) return SendDataFile(Part(UA, 3, 8) + ".im" + UA[2]);
        return;
      case 'C':
        if (StartsWith(UA, "CL")) return SendClientConfiguration();
        if (StartsWith(UA, "CS")) {
          FDatabase->CheckWritable();
          return SaveClientConfiguration();
        }
        return;
      case 'M':
        return ::ImportData(Context(), FCodes);
      default:
        return ReplyInvalidRequest();
    }
  } catch (const std::exception& E) {
    // Only the first nine characters of the command go to the log. The scope then rolls back
    // anything left unstored.
    Request.WriteLogLine(std::string("Request ") + UA.substr(0, 9) + " failed: " + E.what());
    Reply(ErrorLocalMode);
  }
}

bool TQNServerForm::ReturnDBFilePath(std::string& Path) {
  std::string Name = Field("Database");
  // A Database field means browser mode; otherwise the name is the user agent text after its first
  // colon, so a user agent ending in ":Stock" opens Stock.qnd in the program folder.
  if (!Name.empty()) {
    FBrowserMode = true;
  } else {
    FBrowserMode = false;
    const auto Colon = FUserAgent.find(':');
    if (Colon == std::string::npos) return false;
    Name = FUserAgent.substr(Colon + 1);
    FUserListFile = "userlist.dat";
  }
  if (!IsSafeDatabaseName(Name)) return false;
  Path = FProgramFolder + Name + ".qnd";
  return true;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing databases

void TQNServerForm::StartUp(const std::string& Path) {
  // Every call starts from a new empty database, even when Path is empty, which is how CreateDB
  // gets a blank database.
  FDatabase = std::make_unique<TDatabase>();
  FFile.reset();
  FCurrentPath = Path;
  FCurrentIndex = 0;
  FBuffer.clear();
  if (Path.empty()) return;
  // A whole write of this database that its last close began ends first.
  for (auto It = FClosing.begin(); It != FClosing.end();) {
    // A fold of this same file still running from its last close is finished before the file is
    // opened again.
    if ((*It)->FileName() == Path) {
      (*It)->FinishFold(nullptr, true);
      It = FClosing.erase(It);
    } else {
      ++It;
    }
  }
  FFile = std::make_unique<TDatabaseFile>(Path);
  try {
    // Held by no other server process, or not opened here at all: the request fails, and no
    // copy of what another holds is served or written.  (The lock comes before the clean-up:
    // temporaries beside a database another holds are its whole write.)
    FFile->Lock();
    FFile->RemoveStaleTemporaries();
    // A file that does not exist yet leaves the empty database bound to this path.
    if (FileExists(Path)) LoadDatabase();
    LogNotes();
  } catch (const EDatabaseLocked& E) {
    // Nothing of this database is kept, so the next request for it tries StartUp again.
    LogLine(E.Message());
    FDatabase.reset();
    FFile.reset();
    FCurrentPath.clear();
    throw;
  }
  FDatabase->Baseline();
}

void TQNServerForm::ShutDown(TCloseFold Fold) {
  // Nothing is open, so there is nothing to store or close.
  if (!FDatabase) return;
  // Changes are stored when they are made: a database is closed with what is stored, and its
  // journal is folded into the file as Fold says.  A failure here is this database's alone: it
  // is logged, and the database closes all the same.
  if (FDatabase->Writable() && !FCurrentPath.empty()) {
    try {
      // The file object may be missing, for example after CreateNewDatabase, which set a path
      // without one.
      if (!FFile) FFile = std::make_unique<TDatabaseFile>(FCurrentPath);
      // Only Background leaves a fold that is already running to go on by itself.
      if (Fold != TCloseFold::Background) FFile->FinishFold(FDatabase.get(), true);
      if (FDatabase->Changed) FFile->Save(*FDatabase);
      if (Fold == TCloseFold::Now && FFile->HasJournal()) FFile->Fold(*FDatabase);
      if (Fold == TCloseFold::Background && !FFile->Folding() && FFile->HasJournal()) FFile->StartFold(*FDatabase);
    } catch (const std::exception& E) {
      LogLine("Cannot save " + FCurrentPath + ": " + E.what());
    }
  }
  // A whole write under way goes on without the database (its records are shared with it).
  if (FFile && FFile->Folding()) FClosing.push_back(std::move(FFile));
  FDatabase.reset();
  FFile.reset();
  FCurrentPath.clear();
  FBuffer.clear();
}

void TQNServerForm::SaveDatabase() {
  // Throws for a database that is not writable, before any file is touched.
  FDatabase->CheckWritable();
  if (FCurrentPath.empty()) throw Exception("No database is open");
  try {
    // A file object for another path, or none at all, is replaced with one for the current path.
    if (!FFile || FFile->FileName() != FCurrentPath)
      FFile = std::make_unique<TDatabaseFile>(FCurrentPath);
    FFile->Save(*FDatabase);
    LogNotes();
  } catch (const std::exception& E) {
    // What could not be stored is not kept either: the request reports the failure, and a later
    // save must not store it behind the client's back.
    LogNotes();
    LogLine("Cannot save " + FCurrentPath + ": " + E.what());
    // Rollback comes before the rethrow, so the failed change does not stay in memory for a later
    // save to store.
    FDatabase->Rollback();
    throw;
  }
}

void TQNServerForm::LoadDatabase() {
  TDatabase& D = *FDatabase;
  try {
    FFile->Load(D);
  } catch (const EDatabaseLocked&) {
    throw;
  } catch (const Exception& E) {
    LogLine("Cannot load " + FCurrentPath + ": " + E.Message());
    // Other load errors are logged and marked on the database, and the request goes on.
    D.MarkLoadFailed();
    return;
  }
  if (!D.Loaded()) {
    LogLine("Cannot load " + FCurrentPath + ": the file does not hold a database; it is not changed");
    return;
  }
  // The header names an attributes file beside the program. A name that fails the check, or a file
  // that cannot be read, leaves the bytes empty.
  const std::string& Attributes = D.HeaderStrings[1];
  std::string AttributeBytes;
  if (IsSafeDatabaseName(Attributes) && FileExists(FProgramFolder + Attributes)) {
    try {
      AttributeBytes = ReadFileBytes(FProgramFolder + Attributes);
    } catch (const Exception&) {
      AttributeBytes.clear();
    }
  }
  LoadAttributes(AttributeBytes, D.Config);
  // Only a database with more than 14 records gets its first ten distinct value lists rebuilt and
  // its definition table updated.
  if (D.Count() > 14) {
    for (int i = 0; i < 10; ++i) D.RecomputeDistinctValues(i);
    UpdateDefinitionTable();
  }
}

void TQNServerForm::UpdateDefinitionTable() {
  try {
    ::UpdateDefinitionTable(FProgramFolder + "dbdefinition.dat", FDatabase->Config);
  } catch (const Exception& E) {
    // A failed definition table update is only logged; the load still counts.
    if (FRequest) FRequest->WriteLogLine("dbdefinition.dat: " + E.Message());
  }
}

// ---------------------------------------------------------------------------------------------
// Records

int TQNServerForm::GetDataNumber(const std::string& Code) {
  TDatabase& D = *FDatabase;
  int Index = D.FindRecordIndex(Code);
  // With ten records and the code at index 3, N gives 4 and P gives 2, while the last and first
  // records stay put. An unknown code gives -1, which N turns into 0 and P leaves at -1.
  if (FCommandLetter == 'N' && Index < D.Count() - 1) ++Index;
  if (FCommandLetter == 'P' && Index > 0) --Index;
  // Any command but 5 falls back to the first record when the code is not found.
  if (Index == -1 && FCommandLetter != '5') Index = 0;
  return Index;
}

void TQNServerForm::SendRecord(const std::string& Command) {
  // F always sends the first record, whatever code follows.
  const int Index = Command[0] == 'F' ? 0 : GetDataNumber(Part(Command, 1, 8));
  SendRecordAt(Index, Command);
}

void TQNServerForm::SendRecordAt(int Index, const std::string& Command) {
  // Set before the write, so the error reply shows the index that was asked for.
  FCurrentIndex = Index;
  try {
    FBuffer.clear();
    TValueWriter W(FBuffer);
    WriteItemRecord(W, std::as_const(*FDatabase).Record(Index), TRecordForm::Stream);
    ReplyBytes(FBuffer);
  } catch (const std::exception&) {
    Reply("<HTML>Error in Request" + Command + " : " + std::to_string(FCurrentIndex) + " : " +
          std::to_string(FDatabase->Count()) + "</HTML>");
  }
}

void TQNServerForm::SaveRecord() {
  // The whole body is read and checked before anything is stored.
  TChangeMask Mask;
  ItemRecord In;
  try {
    FBuffer = ReadBody();
    TValueReader R(FBuffer);
    Mask.Read(R);
    ReadItemRecord(R, In, TRecordForm::Stream);
  } catch (const std::exception&) {
    // The whole body must read as a change mask followed by a record before anything is merged.
    return Reply("<HTML>Load Error" + std::to_string(FRequest->GetContentLength()) + "<HTML>");
  }
  TDatabase& D = *FDatabase;
  // A record that is gone (another client deleted it) is not made again from the few fields
  // this save flags: the client is told, and asks its user what becomes of what is shown.
  const std::string Code = Part(FUserAgent, 1, 8);
  if (D.FindRecordIndex(Code) < 0) {
    FCurrentIndex = 0;
    return Reply("<HTML>Error in record save.</HTML>");
  }
  try {
    FCurrentIndex = GetDataNumber(Code);
    // Merged into a copy first: a save that changes nothing writes nothing.
    const ItemRecord& Old = std::as_const(D).Record(FCurrentIndex);
    ItemRecord Merged = Old;
    // Returns the description fields whose distinct value lists the merge touched; they are
    // rebuilt only if the record changes.
    const std::vector<int> Descriptions = MergeItemRecord(std::move(In), Mask, Merged);
    const bool CodeChanged = Merged.Code != Old.Code;
    // A record keeps a code of the server's form that no other record has.
    if (CodeChanged && (!IsRecordCode(Merged.Code) || D.FindRecordIndex(Merged.Code) >= 0))
      throw EConvertError("Record code taken or malformed: " + Merged.Code);
    if (!(Merged == Old)) {
      D.Record(FCurrentIndex) = std::move(Merged);
      for (int Description : Descriptions) D.RecomputeDistinctValues(Description);
      if (CodeChanged) D.CodeChanged();
      D.Changed = true;
    }
  } catch (const std::exception&) {
    return Reply("<HTML>Error in record save.</HTML>");
  }
  // A failed save throws on to ExecRequest, which logs it and sends its error reply.
  if (D.Changed) SaveDatabase();
  Reply("<HTML>" + std::to_string(FCurrentIndex) + "</HTML>");
}

void TQNServerForm::DeleteRecord() {
  TDatabase& D = *FDatabase;
  const std::string Code = Part(FUserAgent, 1, 8);
  if (D.FindRecordIndex(Code) < 0) return Reply("<HTML>Error in Delete</HTML>");
  try {
    int Index = GetDataNumber(Code);
    // The record's .res file and its six image files are deleted before the record itself.
    DeleteFile(FProgramFolder + Code + ".res");
    for (char Slot = '1'; Slot <= '6'; ++Slot) DeleteFile(FProgramFolder + Code + ".im" + Slot);
    D.DeleteRecord(Index);
    // Deleting the last of five records (index 4) leaves four, so the index moves back to 3.
    if (Index == D.Count()) --Index;
    std::string Command;
    // A database that is now empty gets a new record at once, and the reply uses the E form.
    if (D.Count() == 0) {
      Index = D.NewRecord(FCodes);
      Command = "E";
    } else {
      Command = "G" + std::as_const(D).Record(Index).Code;
    }
    SaveDatabase();
    SendRecordAt(Index, Command);
  } catch (const std::exception&) {
    Reply("<HTML>Error in Delete</HTML>");
  }
}

void TQNServerForm::SendAddressPrintStream() {
  const TDatabase& D = *FDatabase;
  FBuffer.clear();
  TValueWriter W(FBuffer);
  // The count comes first; then, for each record, its code, the first line of memo 0 (empty if
  // memo 0 has no lines) and all of memo 2 with each line ended by CRLF.
  W.WriteInteger(D.Count());
  std::string Memo;
  for (int i = 0; i < D.Count(); ++i) {
    const ItemRecord& R = D.Record(i);
    W.WriteString(R.Code);
    W.WriteString(R.Memos[0].empty() ? std::string() : R.Memos[0][0]);
    Memo.clear();
    for (const auto& Line : R.Memos[2]) Memo += Line + "\r\n";
    W.WriteChars(Memo);
  }
  ReplyBytes(FBuffer);
}

// ---------------------------------------------------------------------------------------------
// Configuration and database creation

void TQNServerForm::SendClientConfiguration() {
  try {
    FBuffer.clear();
    TValueWriter W(FBuffer);
    WriteConfiguration(W, FDatabase->Config, FDatabase->Count());
    ReplyBytes(FBuffer);
  } catch (const std::exception&) {
    Reply("<HTML>Error in Send Configuration Request</HTML>");
  }
}

void TQNServerForm::SaveClientConfiguration() {
  try {
    FBuffer = ReadBody();
    TValueReader R(FBuffer);
    TChangeMask Mask;
    Mask.Read(R);
    MergeConfiguration(R, Mask, FDatabase->Config);
  } catch (const std::exception&) {
    return Reply("<HTML>Error in Configuration Load</HTML>");
  }
  // The database is marked changed only after the whole body has merged.
  FDatabase->Changed = true;
  try {
    SaveDatabase();
  } catch (const std::exception&) {
    Reply("<HTML>Error in Configuration Save</HTML>");
  }
}

void TQNServerForm::CreateNewDatabase(const std::string& Name, const std::string& Configuration) {
  const std::string DatabasePath = FProgramFolder + Name + ".qnd";
  const std::string SetPath = FProgramFolder + Configuration + ".set";
  const std::string AttributeName = Configuration + ".atr";
  // Nothing is made when the configuration is missing or the database already exists.
  if (!FileExists(SetPath)) return Reply("<HTML>configuration not found</html>");
  if (FileExists(DatabasePath)) return Reply("<HTML>database already exists</html>");
  try {
    TDatabase& D = *FDatabase;
    const std::string SetBytes = ReadFileBytes(SetPath);
    TValueReader R(SetBytes);
    TChangeMask All;
    // An all-set mask lets the .set file fill every part of the new configuration.
    All.SetAll(true);
    MergeConfiguration(R, All, D.Config);
    const std::string AttributePath = FProgramFolder + AttributeName;
    LoadAttributes(FileExists(AttributePath) ? ReadFileBytes(AttributePath) : std::string(),
                   D.Config);
    // LoadDatabase later reads the attributes file name from this header entry.
    D.HeaderStrings[1] = AttributeName;
    FCurrentIndex = D.NewRecord(FCodes);
    // SaveDatabase refuses to run without a path, so the path is set before the save.
    FCurrentPath = DatabasePath;
    D.RecordCounter = "1";
    static const std::pair<const char*, int> InfoFields[] = {
        {"Name", diName},   {"Author", diAuthor},       {"Type", diType},        {"CDate", diCDate},
        {"UDate", diUDate}, {"Description", diDescription}, {"FileCode", diFileCode}};
    for (const auto& [FieldName, Info] : InfoFields) D.Config.DatabaseInfo[Info] = Field(FieldName);
    SaveDatabase();
    Reply("<HTML>database created</html>");
  } catch (const std::exception&) {
    // Nothing was written: leave no half-made database open under the new name.
    FDatabase = std::make_unique<TDatabase>();
    FCurrentPath.clear();
    Reply("<HTML>other error</html>");
  }
}

// ---------------------------------------------------------------------------------------------
// Files of the program folder

void TQNServerForm::SaveDataFile(const std::string& Name) {
  try {
    FBuffer = ReadBody();
    // The body is written to the program folder under Name through AtomicWriteFile.
    AtomicWriteFile(FProgramFolder + Name, FBuffer);
    Reply("<HTML>Resume" + Name + std::to_string(FCurrentIndex) + "</HTML>");
  } catch (const std::exception&) {
    Reply("<HTML>Error in data save." + Name + "</HTML>");
  }
}

void TQNServerForm::SendDataFile(const std::string& Name) {
  try {
    FBuffer = ReadFileBytes(FProgramFolder + Name);
    ReplyBytes(FBuffer);
  } catch (const std::exception&) {
    Reply("<HTML>Error in file retreive for " + Name + "</HTML>");
  }
}

// ---------------------------------------------------------------------------------------------
// Commands whose handlers this server does not hold yet: server functions, searches, grid line
// updates, reports, graphs, the search index and data import.

void TQNServerForm::LoadSearch() { ::LoadSearch(Context()); }
// The search index file is the database path with ".sea" added.
void TQNServerForm::BuildSearchIndex() { ::BuildSearchIndex(Context(), FCurrentPath + ".sea"); }
void TQNServerForm::SendSearchDisplay() { ::SendSearchDisplay(Context()); }

THandlerContext TQNServerForm::Context() {
  // The result grid is made once and reused by every later context.
  if (!FResultGrid) {
    FResultGrid = std::make_unique<TQnStringGrid>(nullptr);
    PrepareWorkGrid(*FResultGrid);
  }
  // The context refers to FDatabase and FRequest, so it is only good during a request with a
  // database open.
  return THandlerContext{*FDatabase, *FRequest, *FResultGrid, [this] { return ReadBody(); },
                         [this] { SaveDatabase(); }};
}

// ---------------------------------------------------------------------------------------------
// Request helpers

void TQNServerForm::Reply(const std::string& Text) { FRequest->WriteString(Text); }

void TQNServerForm::ReplyBytes(const std::string& Bytes) {
  // Writes go out in 1 MiB pieces so each count fits an int: 2.5 MiB takes writes of 1, 1 and 0.5
  // MiB.
  constexpr std::size_t Chunk = 1 << 20;
  for (std::size_t At = 0; At < Bytes.size(); At += Chunk) {
    const std::size_t Count = std::min(Chunk, Bytes.size() - At);
    FRequest->WriteBytes(Bytes.data() + At, static_cast<int>(Count));
  }
}

void TQNServerForm::ReplyInvalidRequest() { Reply(InvalidRequest); }

std::string TQNServerForm::Field(const std::string& Name) { return FRequest->GetField(Name); }

std::string TQNServerForm::ReadBody() {
  const int Length = FRequest->GetContentLength();
  // A negative length or one over MaxBodySize is refused before any memory is taken.
  if (Length < 0 || Length > MaxBodySize) throw EReadError("Request body too large");
  std::string Body(static_cast<std::size_t>(Length), '\0');
  std::size_t Done = 0;
  while (Done < Body.size()) {
    const int Got = FRequest->ReadBytes(Body.data() + Done, static_cast<int>(Body.size() - Done));
    // A read that returns nothing or fails before the stated length has arrived ends the request
    // with a read error.
    if (Got <= 0) throw EReadError();
    Done += static_cast<std::size_t>(Got);
  }
  return Body;
}
