// The actions of the error modes.
#include "vm/frame/errors.h"

#include <cerrno>

#include "platform/system.h"
#include "simd/environment.h"
#include "vm/frame/mode.h"
#include "vm/frame/thread_state.h"
#include "zeb/core.h"

namespace zeb::vm {

namespace {

// Carries out the thread's error mode for an element in error, or for a bad length or pointer. The
// handler notes the status in the thread's state, copies the element's arguments and results as
// doubles into a record, and offers that to the callback. Unless the callback returns nonzero, the
// mode's actions follow: errno, a printed report, an x87 exception. The record's results then go
// back to the arrays, so a callback can replace them.
constexpr int kMaxNameLength = 47;
constexpr ArqMode kAnyActionMask = ARQ_ERRMODE_IGNORE | ARQ_ERRMODE_ERRNO | ARQ_ERRMODE_STDERR |
                                   ARQ_ERRMODE_EXCEPT | ARQ_ERRMODE_NOERR;

struct Meaning {
  int error_number;
  i32 message;
  u16 flag;
};

// A status outside the list gets EFAULT and the unknown-error message. Those with flag 0 add
// nothing to the x87 status word when raised.
Meaning meaning_of(ArqStatus status) {
  switch (status) {
    case ARQ_BAD_POINTER: return {EACCES, ZEB_MESSAGE_BAD_POINTER, 0};
    case ARQ_BAD_LENGTH: return {EINVAL, ZEB_MESSAGE_BAD_LENGTH, 0};
    case ARQ_OK: return {0, 0, 0};
    case ARQ_DOMAIN_ERROR: return {EDOM, ZEB_MESSAGE_DOMAIN_ERROR, kInvalidFlag};
    case ARQ_SINGULARITY: return {ERANGE, ZEB_MESSAGE_SINGULARITY, kDivideByZeroFlag};
    case ARQ_OVERFLOW: return {ERANGE, ZEB_MESSAGE_OVERFLOW, kOverflowFlag};
    case ARQ_UNDERFLOW: return {ERANGE, ZEB_MESSAGE_UNDERFLOW, kUnderflowFlag};
    default: return {EFAULT, ZEB_MESSAGE_UNKNOWN_ERROR, 0};
  }
}

// With a bad length or pointer there is no element to name, so the arrays are neither read nor
// written back.
bool concerns_an_element(ArqStatus status) {
  return status != ARQ_BAD_LENGTH && status != ARQ_BAD_POINTER;
}

// Goes by the record's code, which the callback may have changed; the printed report and the x87
// flag go by the status first reported.
void zeb_arq_kernel_SetErrno(const ArqErrorRecord& record) {
  if (int* error_number = platform::runtime_errno()) {
    *error_number = meaning_of(record.code).error_number;
  }
}

// The record does not say how many arguments and results there are; a repeated or zero second one
// counts as absent.
void print_values(const ArqErrorRecord& record) {
  // Comparing bits lets a repeated NaN count as absent, though it is unequal to itself as a
  // double.
  const bool two_arguments = bits(record.arg2) != bits(record.arg1) && record.arg2 != 0;
  const bool two_results = bits(record.res2) != bits(record.res1) && record.res2 != 0;
  constexpr i32 kFirstMessage[2][2] = {
      {ZEB_MESSAGES_1_ARGUMENT_1_RESULT, ZEB_MESSAGES_1_ARGUMENT_2_RESULTS},
      {ZEB_MESSAGES_2_ARGUMENTS_1_RESULT, ZEB_MESSAGES_2_ARGUMENTS_2_RESULTS}};

  // Each printed value takes the next message number. With two arguments and one result, arg1,
  // arg2 and res1 take the first number and the two after it, so each group's messages must stay
  // consecutive and in this order.
  i32 message = kFirstMessage[two_arguments][two_results];
  const auto print = [&](double value) {
    zeb_serv_print(ZEB_CHANNEL_ERROR, message++, 2, record.index, value);
  };
  print(record.arg1);
  if (two_arguments) print(record.arg2);
  print(record.res1);
  if (two_results) print(record.res2);
}

void print_report(ArqStatus status, const ArqErrorRecord& record) {
  if (status == ARQ_OK) return;
  const i32 message = meaning_of(status).message;
  if (status == ARQ_BAD_LENGTH) {
    zeb_serv_print(ZEB_CHANNEL_ERROR, message, 2, record.name, record.index);
  } else {
    zeb_serv_print(ZEB_CHANNEL_ERROR, message, 1, record.name);
  }
  if (concerns_an_element(status)) print_values(record);
}

u16 trapped_flags(ArqMode mode) {
  return (mode & ARQ_TRAP_INVALID ? kInvalidFlag : 0) |
         (mode & ARQ_TRAP_DIVBYZERO ? kDivideByZeroFlag : 0) |
         (mode & ARQ_TRAP_OVERFLOW ? kOverflowFlag : 0) |
         (mode & ARQ_TRAP_UNDERFLOW ? kUnderflowFlag : 0);
}

// If the mode traps on the flag, the first load makes it pending and the second delivers it.
u16 raise_x87_exception(ArqStatus status) {
  const u16 flag = meaning_of(status).flag;
  const u16 traps = trapped_flags(_arqGetMode());
  X87Environment quiet = X87Environment::store();

  X87Environment armed = quiet;
  // A set bit in the x87 control word masks its exception, so clearing the bits unmasks those the
  // mode traps.
  armed.control &= ~traps;
  // Older flags are dropped here, or one left from earlier work could trap in place of this one.
  // The second load brings them back.
  armed.status = (armed.status & ~kAllFlags) | flag;
  armed.load();

  quiet.control |= kAllFlags;
  quiet.status |= flag;
  quiet.load();
  return flag;
}

// The mode is read afresh, since the callback may have changed it.
u16 take_actions(ArqStatus status, const ArqErrorRecord& record) {
  const ArqMode mode = _arqGetMode();
  if (mode & ARQ_ERRMODE_ERRNO) zeb_arq_kernel_SetErrno(record);
  if (mode & ARQ_ERRMODE_STDERR) print_report(status, record);
  // Comes last, so that errno and the report are already done if the exception traps.
  return mode & ARQ_ERRMODE_EXCEPT ? raise_x87_exception(status) : 0;
}

// In flush mode a plain conversion would turn a subnormal float into zero.
template <class To, class From>
To convert(From x) {
  if constexpr (std::same_as<To, From>) {
    return x;
  } else {
    // Narrowing needs the guard too: a double of 1e-40 becomes a subnormal float.
    return with_guard<SseGuard>(
        kSseKeepSubnormals, [](From y) { return static_cast<To>(y); }, x);
  }
}

template <class T>
void to_record(T element, double& re, double& im) {
  if constexpr (ComplexElement<T>) {
    re = convert<double>(element.re);
    im = convert<double>(element.im);
  } else {
    re = convert<double>(element);
  }
}

template <class T>
T from_record(double re, double im) {
  if constexpr (ComplexElement<T>) {
    return {convert<Part<T>>(re), convert<Part<T>>(im)};
  } else {
    return convert<T>(re);
  }
}

// The element's number, counted from the thread's input base if it has one.
template <class T>
i32 reported_index(i64 i, const T* a, const void* base) {
  // The shift divides bytes by the element size, a power of two. For doubles starting 80 bytes
  // past the base, element 3 is reported as 80 / 8 + 3 = 13.
  const i64 offset = reinterpret_cast<intptr_t>(a) - reinterpret_cast<intptr_t>(base);
  return static_cast<i32>(base ? i + (offset >> std::countr_zero(sizeof(T))) : i);
}

// Fields start at zero, which leaves the imaginary parts 0 for real types. Longer names are cut to
// 47 characters.
ArqErrorRecord new_record(ArqStatus status, i32 index, const char* name) {
  ArqErrorRecord record{};
  record.code = status;
  record.index = index;
  while (record.name_length < kMaxNameLength && *name) record.name[record.name_length++] = *name++;
  return record;
}

}  // namespace

template <class T>
u16 zeb_arq_kernel_ErrorHandler(ArqStatus status, i64 i, const ReportedArrays<T>& arrays,
                                const char* name) {
  const Mode mode{_arqGetMode()};
  if (mode.skips_error_handling()) return 0;
  ArqThreadState& state = zeb_arq_kernel_GetThreadState();
  state.status = status;
  if (mode.only_stores_status()) return 0;

  const i32 index = reported_index(i, arrays.a.base, state.input_base);
  ArqErrorRecord record = new_record(status, index, name);
  if (concerns_an_element(status)) {
    to_record(arrays.a.get(i), record.arg1, record.arg1_im);
    to_record(arrays.b.get(i), record.arg2, record.arg2_im);
    to_record(arrays.r1.get(i), record.res1, record.res1_im);
    to_record(arrays.r2.get(i), record.res2, record.res2_im);
  }

  // A nonzero return ends the handling: no action is taken, and changes to the record's results
  // are not stored.
  if ((mode.word & ARQ_ERRMODE_CALLBACK) && state.callback && state.callback(&record)) return 0;
  const u16 raised = mode.word & kAnyActionMask ? take_actions(status, record) : 0;

  if (concerns_an_element(status)) {
    // The second result goes first because a single result is given as both r1 and r2. If a
    // callback changes just res1, the old res2 is written and then overwritten by the new res1.
    arrays.r2.set(i, from_record<T>(record.res2, record.res2_im));
    arrays.r1.set(i, from_record<T>(record.res1, record.res1_im));
  }
  return raised;
}

// The template's body is visible in this source alone, so a further element type needs its own
// instantiation here.
template u16 zeb_arq_kernel_ErrorHandler(ArqStatus, i64, const ReportedArrays<float>&, const char*);
template u16 zeb_arq_kernel_ErrorHandler(ArqStatus, i64, const ReportedArrays<double>&,
                                         const char*);
template u16 zeb_arq_kernel_ErrorHandler(ArqStatus, i64, const ReportedArrays<ComplexFloat>&,
                                         const char*);
template u16 zeb_arq_kernel_ErrorHandler(ArqStatus, i64, const ReportedArrays<ComplexDouble>&,
                                         const char*);

}  // namespace zeb::vm
