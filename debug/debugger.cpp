#include "debug/debugger.h"

#include <cstring>

namespace {

// A condition whose every side is one register or one number (most are),
// laid out flat: a watch on busy memory looks at its condition many times
// a frame.
struct QuickCondition {
  static constexpr size_t kMost = 4;
  bool usable = false;  // false: the condition has sums or memory; look at it whole
  uint8_t count = 0;
  struct Side {
    int32_t reg = -1;  // the face's register index; -1: `value`
    uint32_t value = 0;
  };
  struct Test {
    Side left, right;
    Compare op = Compare::Equal;
  } tests[kMost];
};

struct Point {
  int number = 0;
  bool watch = false;
  AddressSpec at;
  uint16_t last = 0;
  uint8_t kinds = 0;
  WatchSpace space = WatchSpace::Memory;
  Condition condition;
  QuickCondition quick;  // the condition again, where it has that form
  bool enabled = true;   // off: kept in the list, never stops the game
};

bool SimpleSide(const Expression& side, QuickCondition::Side* quick) {
  if (side.size() != 1 || side[0].negative) return false;
  if (side[0].kind == Term::Kind::Register) quick->reg = static_cast<int32_t>(side[0].reg);
  else if (side[0].kind == Term::Kind::Number) quick->value = side[0].value;
  else return false;
  return true;
}

QuickCondition MakeQuick(const Condition& condition) {
  QuickCondition quick;
  if (condition.size() > QuickCondition::kMost) return quick;
  for (const Comparison& c : condition) {
    QuickCondition::Test& test = quick.tests[quick.count++];
    test.op = c.op;
    if (!SimpleSide(c.left, &test.left) || !SimpleSide(c.right, &test.right)) return QuickCondition{};
  }
  quick.usable = true;
  return quick;
}

// "port NN[-NN]" or "vram AAAA[-AAAA]".
std::string SpaceRange(const Point& point) {
  const bool port = point.space == WatchSpace::Port;
  char text[24];
  const int n = std::snprintf(text, sizeof text, port ? "port %02X" : "vram %04X", point.at.address);
  if (point.last != point.at.address)
    std::snprintf(text + n, sizeof text - n, port ? "-%02X" : "-%04X", point.last);
  return text;
}

enum class Mode : uint8_t { Run, Step, Next, Finish, Frame, Quit };

struct State {
  DebugSession session;
  bool active = false;
  std::vector<Point> points;
  int nextNumber = 1;
  bool breakAt[0x10000] = {};         // an execution point at that address
  uint8_t watchKinds[0x10000] = {};   // what the machine is asked to watch
  uint8_t portKinds[256] = {};
  uint8_t videoKinds[0x4000] = {};
  uint16_t watcher[2][0x10000] = {};  // [0 read, 1 write][address]: the watching point's place + 1; 0: none
  bool anyWatch = false;
  size_t script = 0;                  // the next script command
  bool started = false;               // the script has begun
  Mode mode = Mode::Run;
  uint32_t stepsLeft = 0;
  uint16_t nextTarget = 0, nextStack = 0;
  std::string stopReason;  // Next: stop at the return address, the stack as high
  uint16_t stopAt = 0;     // the instruction the last stop names
  uint16_t finishStack = 0;
  bool lastWasReturn = false;
  bool skipCurrent = false;           // the first instruction after a stop between frames is the current one
  uint16_t currentPc = 0;             // the instruction the processor runs now
  int pendingWatch = 0;               // the watchpoint an access hit
  size_t pendingIndex = 0;            // its place in `points`
  uint16_t pendingAddress = 0;        // the access: where, and of what kind
  bool pendingWrite = false;
  WatchSpace pendingSpace = WatchSpace::Memory;
  int watchPoints = 0;                // on, of memory and ports
  uint16_t pendingPc = 0;
  size_t pcIndex = 0, spIndex = 0;
  uint32_t (*readRegister)(size_t index) = nullptr;  // the face's
  // Running with nothing to look at but the breakpoints and the watch hits
  // (calm): no trace, no stepping, the script begun; quiet: calm with no
  // watch hit waiting.
  bool calm = false;
  bool quiet = false;
  bool lookAtEvery = true;  // not quiet: the machine calls the hook before every instruction
  bool hooked = false;      // the hook is on the machine
};

State state;

size_t RegisterIndex(const char* name) {
  const MachineFace& face = *state.session.face;
  for (size_t i = 0; i < face.registerCount(); ++i)
    if (std::strcmp(face.registerName(i, nullptr), name) == 0) return i;
  return 0;
}

void SetQuiet(bool quiet) {
  state.quiet = quiet;
  state.lookAtEvery = !quiet;
}

void HookAsNeeded();

// Running to a frame's end looks at no more than running on.
void UpdateQuiet() {
  state.calm = (state.mode == Mode::Run || state.mode == Mode::Frame) && !state.session.trace &&
               !state.skipCurrent && state.started;
  SetQuiet(state.calm && !state.pendingWatch);
  HookAsNeeded();
}

uint16_t Pc() { return static_cast<uint16_t>(state.session.face->readRegister(state.pcIndex)); }
uint16_t Sp() { return static_cast<uint16_t>(state.session.face->readRegister(state.spIndex)); }

// Banks matter in the ROM windows; RAM is one place whatever the bank.
bool BankMatters(uint16_t address) {
  return state.session.console == Console::GameBoy ? address < 0x8000 : address < 0xC000;
}

bool SameBank(const AddressSpec& spec, uint16_t address) {
  return spec.bank < 0 || !BankMatters(address) ||
         state.session.face->bankAt(address) == static_cast<uint32_t>(spec.bank);
}

const Symbol* LabelAt(uint16_t address) {
  const uint32_t bank = state.session.face->bankAt(address);
  for (const Symbol& symbol : state.session.symbols.symbols)
    if (symbol.address == address && (symbol.bank == bank || !BankMatters(address))) return &symbol;
  return nullptr;
}

// "BB:AAAA (LABEL)" of a place as mapped now.
std::string Place(uint16_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X:%04X", state.session.face->bankAt(address) & 0xFF, address);
  std::string place = text;
  if (const Symbol* label = LabelAt(address)) place += " (" + label->name + ")";
  return place;
}

// "BB:AAAA (LABEL)" of an address as written in a command.
std::string SpecText(const AddressSpec& spec) {
  char text[16];
  const uint32_t bank = spec.bank >= 0 ? static_cast<uint32_t>(spec.bank) : 0;
  std::snprintf(text, sizeof text, "%02X:%04X", bank & 0xFF, spec.address);
  std::string place = text;
  for (const Symbol& symbol : state.session.symbols.symbols)
    if (symbol.address == spec.address && (spec.bank < 0 || symbol.bank == bank || !BankMatters(spec.address))) {
      place += " (" + symbol.name + ")";
      break;
    }
  return place;
}

uint16_t Resolve(const AddressSpec& spec) { return spec.address; }

[[gnu::always_inline]] inline uint32_t TermValue(const Term& term) {
  uint32_t value = term.value;
  if (term.kind == Term::Kind::Register) value = state.session.face->readRegister(term.reg);
  else if (term.kind == Term::Kind::Memory) value = state.session.face->peek(Resolve(term.at));
  return term.negative ? 0u - value : value;
}

// Most sides of a condition are one register or one number: those without
// the loop (a watch on busy memory looks at its condition many times a frame).
[[gnu::always_inline]] inline uint32_t Evaluate(const Expression& expression) {
  if (expression.size() == 1) [[likely]] return TermValue(expression.front());
  uint32_t total = 0;
  for (const Term& term : expression) total += TermValue(term);
  return total;
}

[[gnu::always_inline]] inline bool Compares(uint32_t a, Compare op, uint32_t b) {
  switch (op) {
    case Compare::Equal: return a == b;
    case Compare::NotEqual: return a != b;
    case Compare::Less: return a < b;
    case Compare::LessOrEqual: return a <= b;
    case Compare::Greater: return a > b;
    case Compare::GreaterOrEqual: return a >= b;
  }
  return false;
}

bool Holds(const Condition& condition) {
  for (const Comparison& c : condition)
    if (!Compares(Evaluate(c.left), c.op, Evaluate(c.right))) return false;
  return true;
}

[[gnu::always_inline]] inline uint32_t SideValue(const QuickCondition::Side& side) {
  return side.reg < 0 ? side.value : state.readRegister(static_cast<size_t>(side.reg));
}

[[gnu::noinline]] bool QuickHolds(const QuickCondition& quick) {
  for (uint32_t i = 0; i < quick.count; ++i) {
    const QuickCondition::Test& test = quick.tests[i];
    if (!Compares(SideValue(test.left), test.op, SideValue(test.right))) return false;
  }
  return true;
}

[[gnu::always_inline]] inline bool Holds(const Point& point) {
  const QuickCondition& quick = point.quick;
  if (quick.usable && quick.count == 1) [[likely]] {  // the usual one comparison
    const QuickCondition::Test& test = quick.tests[0];
    return Compares(SideValue(test.left), test.op, SideValue(test.right));
  }
  return quick.usable ? QuickHolds(quick) : Holds(point.condition);
}

void PrintRegs() {
  std::string line;
  state.session.face->traceLine(&line);
  std::fprintf(state.session.out, "%s\n", line.c_str());
}

void RebuildTables() {
  std::memset(state.breakAt, 0, sizeof state.breakAt);
  std::memset(state.watchKinds, 0, sizeof state.watchKinds);
  std::memset(state.portKinds, 0, sizeof state.portKinds);
  std::memset(state.videoKinds, 0, sizeof state.videoKinds);
  state.anyWatch = false;
  bool anyPort = false, anyVideo = false;
  for (const Point& point : state.points) {
    if (!point.enabled) continue;
    if (point.space != WatchSpace::Memory) {
      const bool port = point.space == WatchSpace::Port;
      uint8_t* kinds = port ? state.portKinds : state.videoKinds;
      for (uint32_t a = point.at.address; a <= point.last; ++a) kinds[a] |= point.kinds;
      (port ? anyPort : anyVideo) = true;
      continue;
    }
    if (!point.watch) {
      state.breakAt[point.at.address] = true;
      continue;
    }
    for (uint32_t a = point.at.address; a <= point.last; ++a) state.watchKinds[a] |= point.kinds;
    state.anyWatch = true;
  }
  // The first point in the list that watches each byte, by kind.
  std::memset(state.watcher, 0, sizeof state.watcher);
  state.watchPoints = 0;
  for (const Point& point : state.points) state.watchPoints += point.watch && point.enabled;
  for (size_t i = state.points.size(); i-- > 0;) {
    const Point& point = state.points[i];
    if (!point.enabled || !point.watch || point.space != WatchSpace::Memory) continue;
    for (int kind = 0; kind < 2; ++kind)
      if (point.kinds & (kind ? kWatchWrite : kWatchRead))
        for (uint32_t a = point.at.address; a <= point.last; ++a) state.watcher[kind][a] = static_cast<uint16_t>(i + 1);
  }
  // A hit waiting keeps its point, wherever the list has moved it.
  if (state.pendingWatch) {
    size_t i = 0;
    while (i < state.points.size() && state.points[i].number != state.pendingWatch) ++i;
    if (i == state.points.size()) state.pendingWatch = 0;
    else state.pendingIndex = i;
  }
  state.session.face->setWatches(state.anyWatch ? state.watchKinds : nullptr);
  state.session.face->setPortWatches(anyPort ? state.portKinds : nullptr);
  state.session.face->setVideoWatches(anyVideo ? state.videoKinds : nullptr);
}

void Quiet() {
  state.mode = Mode::Quit;
  state.session.face->setDebugHook(nullptr);
  state.session.face->setWatches(nullptr);
  state.session.face->setPortWatches(nullptr);
  state.session.face->setVideoWatches(nullptr);
  state.anyWatch = false;
  if (state.session.quit) state.session.quit();
}

// Runs one command; true when it lets the game go on (a run command).
bool Execute(const Command& command) {
  const MachineFace& face = *state.session.face;
  FILE* out = state.session.out;
  switch (command.kind) {
    case CommandKind::Break:
    case CommandKind::Watch: {
      Point point;
      point.number = state.nextNumber++;
      point.watch = command.kind == CommandKind::Watch;
      point.at = command.address;
      point.last = command.last;
      point.kinds = command.watchKinds;
      point.condition = command.condition;
      point.quick = MakeQuick(point.condition);
      point.space = command.space;
      state.points.push_back(point);
      RebuildTables();
      const char* kind = point.kinds == kWatchRead ? "read " : point.kinds == kWatchWrite ? "write " : "";
      if (point.space != WatchSpace::Memory) {
        std::fprintf(out, "watchpoint %d %s%s\n", point.number, kind, SpaceRange(point).c_str());
      } else if (point.watch) {
        char range[16];
        std::snprintf(range, sizeof range, "-%04X", point.last);
        std::fprintf(out, "watchpoint %d %s%s%s\n", point.number, kind, SpecText(point.at).c_str(),
                     point.last != point.at.address ? range : "");
      } else {
        std::fprintf(out, "breakpoint %d at %s\n", point.number, SpecText(point.at).c_str());
      }
      return false;
    }
    case CommandKind::Delete: {
      for (size_t i = 0; i < state.points.size(); ++i)
        if (state.points[i].number == static_cast<int>(command.count)) {
          state.points.erase(state.points.begin() + static_cast<std::ptrdiff_t>(i));
          RebuildTables();
          std::fprintf(out, "deleted %u\n", command.count);
          return false;
        }
      std::fprintf(out, "no breakpoint or watchpoint %u\n", command.count);
      return false;
    }
    case CommandKind::Continue: state.mode = Mode::Run; return true;
    case CommandKind::Step:
      state.mode = Mode::Step;
      state.stepsLeft = command.count;
      return true;
    case CommandKind::Next: {
      std::string text;
      const uint16_t pc = Pc();
      const int length = face.disassemble(pc, &text);
      if (text.rfind("CALL", 0) == 0 || text.rfind("RST", 0) == 0) {
        state.mode = Mode::Next;
        state.nextTarget = static_cast<uint16_t>(pc + length);
        state.nextStack = Sp();
      } else {
        state.mode = Mode::Step;
        state.stepsLeft = 1;
      }
      return true;
    }
    case CommandKind::Finish:
      state.mode = Mode::Finish;
      state.finishStack = Sp();
      state.lastWasReturn = false;
      return true;
    case CommandKind::Frame: state.mode = Mode::Frame; return true;
    case CommandKind::Regs: PrintRegs(); return false;
    case CommandKind::Examine: {
      const uint16_t at = Resolve(command.address);
      std::fprintf(out, "%s:", Place(at).c_str());
      for (uint32_t i = 0; i < command.count; ++i)
        std::fprintf(out, " %02X", face.peek(static_cast<uint16_t>(at + i)));
      std::fprintf(out, "\n");
      return false;
    }
    case CommandKind::Print: {
      const uint32_t value = Evaluate(command.value);
      std::fprintf(out, value <= 0xFF ? "%02X\n" : value <= 0xFFFF ? "%04X\n" : "%X\n", value);
      return false;
    }
    case CommandKind::SetRegister: face.writeRegister(command.reg, Evaluate(command.value)); return false;
    case CommandKind::SetMemory:
      face.poke(Resolve(command.address), static_cast<uint8_t>(Evaluate(command.value)));
      return false;
    case CommandKind::Quit: Quiet(); return true;
  }
  return false;
}

// The script's next commands, up to one that lets the game go on. A script
// that has ended lets the game run on to its end.
void RunScript() {
  state.started = true;
  while (state.script < state.session.script.size()) {
    if (Execute(state.session.script[state.script++])) return;
  }
  if (state.mode != Mode::Quit) state.mode = Mode::Run;
}

void StopHere(const std::string& why) {
  state.stopReason = why;
  std::fprintf(state.session.out, "%s\n", why.c_str());
  PrintRegs();
  std::fflush(state.session.out);
  if (state.session.onStop) {
    state.mode = Mode::Run;  // unless the window's commands say otherwise
    state.session.onStop();
  } else {
    RunScript();
  }
}

[[gnu::noinline, gnu::cold]] void StopForWatch(int number) {
  state.stopAt = state.pendingPc;
  StopHere("break " + std::to_string(number) + " at " + Place(state.pendingPc));
}

// The later points that watch the same access, when the first one's
// condition did not hold.
[[gnu::noinline]] bool LaterWatchStops() {
  const uint8_t kind = state.pendingWrite ? kWatchWrite : kWatchRead;
  for (size_t i = state.pendingIndex + 1; i < state.points.size(); ++i) {
    const Point& point = state.points[i];
    if (point.watch && point.enabled && point.space == state.pendingSpace && state.pendingAddress >= point.at.address &&
        state.pendingAddress <= point.last && (point.kinds & kind) && Holds(point)) {
      StopForWatch(point.number);
      return true;
    }
  }
  return false;
}

// A watched access by the instruction just done: true when it stopped the
// game. Kept small: a watch on busy memory with a condition that does not
// hold comes here many times a frame.
bool WatchStops() {
  const int number = state.pendingWatch;
  state.pendingWatch = 0;
  const Point& point = state.points[state.pendingIndex];  // kept in step by RebuildTables
  if (point.enabled && Holds(point)) [[unlikely]] {
    StopForWatch(number);
    return true;
  }
  return state.watchPoints > 1 && LaterWatchStops();
}

void LookAtInstruction(uint16_t pc) {
  if (state.mode == Mode::Quit) return;
  if (state.session.trace) {
    std::string line;
    state.session.face->traceLine(&line);
    std::fprintf(state.session.trace, "%s\n", line.c_str());
  }
  state.currentPc = pc;
  if (!state.started) {
    RunScript();
    return;
  }
  if (state.skipCurrent) {
    state.skipCurrent = false;
    return;
  }
  if (state.pendingWatch && WatchStops()) return;
  switch (state.mode) {
    case Mode::Step:
      if (--state.stepsLeft == 0) {
        state.stopAt = pc;
        StopHere("step at " + Place(pc));
        return;
      }
      break;
    case Mode::Next:
      if (pc == state.nextTarget && Sp() >= state.nextStack) {
        state.stopAt = pc;
        StopHere("step at " + Place(pc));
        return;
      }
      break;
    case Mode::Finish: {
      if (state.lastWasReturn && Sp() > state.finishStack) {
        state.stopAt = pc;
        StopHere("finish at " + Place(pc));
        return;
      }
      std::string text;
      state.session.face->disassemble(pc, &text);
      state.lastWasReturn = text.rfind("RET", 0) == 0;
      break;
    }
    default: break;
  }
  if (state.breakAt[pc])
    for (const Point& point : state.points)
      if (!point.watch && point.enabled && point.at.address == pc && SameBank(point.at, pc) &&
          Holds(point)) {
        state.stopAt = pc;
        StopHere("break " + std::to_string(point.number) + " at " + Place(pc));
        return;
      }
}

// The instructions the quiet path cannot let by. Out of line, so that the
// quiet path stays a few instructions with nothing to save.
[[gnu::noinline]] bool LookAtInstructionFully(uint16_t pc) {
  if (state.calm && state.pendingWatch) {
    // Only a watch hit waiting: its condition is looked at here, and the
    // game goes on untouched when it does not hold (watched bytes in busy
    // memory come round many times a frame).
    state.currentPc = pc;
    if (WatchStops()) {
      UpdateQuiet();
      return true;
    }
    SetQuiet(true);
    if (!state.breakAt[pc]) return false;
  }
  LookAtInstruction(pc);
  UpdateQuiet();
  return true;
}

bool BeforeInstruction(uint16_t pc) {
  // Most instructions: running, nothing pending, no breakpoint there.
  if (state.quiet) [[likely]] {
    state.currentPc = pc;
    if (!state.breakAt[pc]) [[likely]] return false;
  }
  return LookAtInstructionFully(pc);
}

void Pend(size_t index, uint16_t address, bool write, WatchSpace space) {
  state.pendingWatch = state.points[index].number;
  state.pendingIndex = index;
  state.pendingAddress = address;
  state.pendingWrite = write;
  state.pendingSpace = space;
  state.pendingPc = state.currentPc;  // the machine has just told which instruction made the access
  SetQuiet(false);
}

void Access(uint16_t address, bool write) {
  if (state.pendingWatch || state.mode == Mode::Quit) return;  // one stop an instruction
  if (const uint16_t watcher = state.watcher[write][address])
    Pend(watcher - 1u, address, write, WatchSpace::Memory);
}

// A watched port or byte of video RAM: the first point in the list that
// watches it (they are few).
void SpaceAccess(WatchSpace space, uint16_t address, bool write) {
  if (state.pendingWatch || state.mode == Mode::Quit) return;
  const uint8_t kind = write ? kWatchWrite : kWatchRead;
  for (size_t i = 0; i < state.points.size(); ++i) {
    const Point& point = state.points[i];
    if (point.watch && point.enabled && point.space == space && address >= point.at.address &&
        address <= point.last && (point.kinds & kind)) {
      Pend(i, address, write, space);
      return;
    }
  }
}

void PortAccess(uint8_t port, bool write) { SpaceAccess(WatchSpace::Port, port, write); }
void VideoAccess(uint16_t address, bool write) { SpaceAccess(WatchSpace::Video, address, write); }

const DebugHook kHook = {BeforeInstruction, Access, PortAccess, VideoAccess,
                        state.breakAt, &state.lookAtEvery, &state.currentPc};

// Quiet with no point set, the debugger has nothing to look at: its hook
// comes off, and the game runs as fast as without it until a command, a
// step or the trace wants it again.
void HookAsNeeded() {
  bool wanted = state.active && state.mode != Mode::Quit;
  if (wanted && state.quiet) {
    wanted = false;
    for (const Point& point : state.points) wanted |= point.enabled;
  }
  if (wanted == state.hooked) return;
  state.hooked = wanted;
  state.session.face->setDebugHook(wanted ? &kHook : nullptr);
}

}  // namespace

void DebuggerStart(const DebugSession& session) {
  state.session = session;
  state.active = true;
  state.points.clear();
  state.nextNumber = 1;
  state.script = 0;
  state.started = false;
  state.mode = Mode::Run;
  state.skipCurrent = false;
  state.pendingWatch = 0;
  state.calm = false;
  SetQuiet(false);
  state.stopReason.clear();
  // With no script the commands come from a window between frames: the
  // next instruction is the current one.
  if (session.script.empty()) state.started = true, state.skipCurrent = true;
  state.readRegister = session.face->readRegister;
  state.pcIndex = RegisterIndex("PC");
  state.spIndex = RegisterIndex("SP");
  RebuildTables();
  state.hooked = true;
  session.face->setDebugHook(&kHook);
}

void DebuggerSetTrace(FILE* trace) {
  state.session.trace = trace;
  UpdateQuiet();
}

void DebuggerFrameEnded() {
  if (!state.active || state.mode == Mode::Quit) return;
  if (state.mode == Mode::Frame) {
    state.mode = Mode::Run;
    std::fprintf(state.session.out, "frame %u ends at %s\n", state.session.face->frameNumber(), Place(Pc()).c_str());
    PrintRegs();
    state.skipCurrent = true;
    state.stopReason = "frame ends";
    state.stopAt = Pc();
    if (state.session.onStop) state.session.onStop();
    else RunScript();
    UpdateQuiet();
  }
}

void DebuggerStop() {
  if (!state.active) return;
  state.active = false;
  state.hooked = false;
  state.session.face->setDebugHook(nullptr);
  state.session.face->setWatches(nullptr);
  state.session.face->setPortWatches(nullptr);
  state.session.face->setVideoWatches(nullptr);
  if (state.session.trace) std::fflush(state.session.trace);
  std::fflush(state.session.out);
}

bool DebuggerRunCommand(const Command& command) {
  if (!state.active) return false;
  const bool goesOn = Execute(command);
  UpdateQuiet();
  std::fflush(state.session.out);
  return goesOn;
}

void DebuggerRunTo(uint16_t address) {
  if (!state.active) return;
  state.mode = Mode::Next;
  state.nextTarget = address;
  state.nextStack = 0;
  UpdateQuiet();
}

bool DebuggerActive() { return state.active; }
const std::string& DebuggerStopReason() { return state.stopReason; }
uint16_t DebuggerStopAddress() { return state.stopAt; }

bool DebuggerRunLine(const std::string& line, std::string* error) {
  if (!state.active) return false;
  CommandContext context;
  context.symbols = &state.session.symbols;
  context.face = state.session.face;
  Command command;
  bool empty = false;
  std::string word, reason;
  if (!ParseCommandLine(line, context, &command, &empty, &word, &reason)) {
    *error = reason + " \"" + word + "\"";
    return false;
  }
  return !empty && DebuggerRunCommand(command);
}

std::vector<PointInfo> DebuggerPoints() {
  std::vector<PointInfo> infos;
  for (const Point& point : state.points) {
    PointInfo info;
    info.number = point.number;
    info.watch = point.watch;
    info.enabled = point.enabled;
    info.address = point.at.address;
    std::string& line = info.text;
    line = point.watch ? "watch " : "break ";
    if (point.watch) line += point.kinds == kWatchRead ? "read " : point.kinds == kWatchWrite ? "write " : "";
    if (point.space != WatchSpace::Memory) {
      line += SpaceRange(point);
    } else {
      line += SpecText(point.at);
      if (point.watch && point.last != point.at.address) {
        char range[8];
        std::snprintf(range, sizeof range, "-%04X", point.last);
        line += range;
      }
    }
    if (!point.condition.empty()) line += " if ...";
    infos.push_back(info);
  }
  return infos;
}

bool DebuggerEnablePoint(int number, bool on) {
  for (Point& point : state.points)
    if (point.number == number) {
      point.enabled = on;
      RebuildTables();
      UpdateQuiet();
      return true;
    }
  return false;
}

int DebuggerBreakpointAt(uint16_t address) {
  for (const Point& point : state.points)
    if (!point.watch && point.at.address == address) return point.number;
  return 0;
}

const SymbolTable& DebuggerSymbols() { return state.session.symbols; }
