// The exported services that read and change the calling thread's record.
#include <initializer_list>
#include <utility>

#include "platform/symbols.h"
#include "vm/frame/mode.h"
#include "vm/frame/thread_state.h"

namespace {

// Gives access to the calling thread's record: its mode, status, callback and input base. A mode
// of 0 means that none has been made yet, so the services reach the mode through thread_mode(),
// which fills it in from the environment at first use. The setters of mode, status and callback
// return the previous value.
zeb::vm::ArqThreadState& state() { return zeb::vm::zeb_arq_kernel_GetThreadState(); }

ArqMode default_mode() {
  const zeb::i64 requested = zeb::vm::zeb_arq_kernel_ReadModeFromEnv();
  ArqMode mode = requested == -1 ? 0 : static_cast<ArqMode>(requested);
  // Groups that the environment leaves out get their defaults here, also when the list was void.
  // The accuracy bits are then never all zero, so the finished word cannot be mistaken for a mode
  // not yet made.
  if (!(mode & ARQ_ACCURACY_MASK)) mode |= ARQ_HA;
  if (!(mode & ARQ_ERRMODE_MASK)) mode |= ARQ_ERRMODE_DEFAULT;
  return mode;
}

ArqMode& thread_mode(zeb::vm::ArqThreadState& record = state()) {
  if (record.mode == 0) [[unlikely]]
    zeb::vm::set_default_mode(record);
  return record.mode;
}

}  // namespace

void zeb::vm::set_default_mode(ArqThreadState& record) { record.mode = default_mode(); }

ArqMode _arqGetMode() { return thread_mode(); }

ArqMode _arqSetMode(ArqMode requested) {
  ArqMode& mode = thread_mode();
  const ArqMode old = mode;
  for (const ArqMode group :
       {ARQ_ACCURACY_MASK, ARQ_ERRMODE_MASK, ARQ_FLUSH_MASK, ARQ_TRAP_MASK, ARQ_CORE_MASK}) {
    // A group with no bit in the request keeps its old setting: a request of ARQ_EP alone changes
    // the accuracy and leaves error handling as it was.
    if (requested & group) mode = (mode & ~group) | (requested & group);
  }
  return old;
}

ArqStatus _arqGetErrStatus() { return state().status; }

ArqStatus _arqSetErrStatus(ArqStatus status) { return std::exchange(state().status, status); }

ArqStatus _arqClearErrStatus() { return _arqSetErrStatus(ARQ_OK); }

ArqErrorCallback _arqGetErrorCallBack() { return state().callback; }

ArqErrorCallback _arqSetErrorCallBack(ArqErrorCallback callback) {
  const ArqMode mode = _arqGetMode();
  _arqSetMode(callback ? mode | ARQ_ERRMODE_CALLBACK : mode & ~ARQ_ERRMODE_CALLBACK);
  return std::exchange(state().callback, callback);
}

ArqErrorCallback _arqClearErrorCallBack() { return _arqSetErrorCallBack(nullptr); }

const void* _arqSetInterfInputVectorPointer(const void* base) { return state().input_base = base; }

int32_t zeb_arq_kernel_GetTTableIndexM(int32_t, ArqMode mode) {
  // Accuracy values count from 1 and table indices from 0; a mode without accuracy bits gives -1.
  return static_cast<int32_t>(mode & ARQ_ACCURACY_MASK) - 1;
}

int32_t zeb_arq_kernel_GetTTableIndex() { return zeb_arq_kernel_GetTTableIndexM(0, _arqGetMode()); }

#define ZEB_SECOND_NAME(service) ZEB_EXPORT_ALIAS("zeb_arq_kernel_" #service, "_arq" #service)
ZEB_SECOND_NAME(SetMode);
ZEB_SECOND_NAME(GetMode);
ZEB_SECOND_NAME(SetErrStatus);
ZEB_SECOND_NAME(GetErrStatus);
ZEB_SECOND_NAME(ClearErrStatus);
ZEB_SECOND_NAME(SetErrorCallBack);
ZEB_SECOND_NAME(GetErrorCallBack);
ZEB_SECOND_NAME(ClearErrorCallBack);
ZEB_SECOND_NAME(SetInterfInputVectorPointer);
