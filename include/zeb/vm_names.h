/* The macros with which zeb/vm.h declares each function's many names. They only make names. */
#ifndef ZEB_VM_NAMES_H
#define ZEB_VM_NAMES_H

/* For a type letter: macro(name with the letter, suffix of LA, suffix of EP, ...). */
#define ZEB_VM_NAMED_s(macro, name, ...) macro(s##name, 21, 11, __VA_ARGS__)
#define ZEB_VM_NAMED_c(macro, name, ...) macro(c##name, 21, 11, __VA_ARGS__)
#define ZEB_VM_NAMED_d(macro, name, ...) macro(d##name, 50, 26, __VA_ARGS__)
#define ZEB_VM_NAMED_z(macro, name, ...) macro(z##name, 50, 26, __VA_ARGS__)

#define ZEB_VM_DECLARE_NAMES(name, la, ep, entry_parameters, kernel_parameters)  \
  ZEB_API void _arq##name entry_parameters;                                      \
  ZEB_API void _arq##name##_HA entry_parameters;                                 \
  ZEB_API void _arq##name##_##la entry_parameters;                               \
  ZEB_API void _arq##name##_##ep entry_parameters;                               \
  ZEB_API extern void(*const zeb_arq_kernel_##name##_ttab[3]) kernel_parameters; \
  ZEB_API extern const ArqCostTable zeb_arq_kernel_##name##_ctab;

/* A function and its strided form, for the type letter t. */
#define ZEB_VM_DECLARE(t, name, unit, strided)             \
  ZEB_VM_NAMED_##t(ZEB_VM_DECLARE_NAMES, name, unit, unit) \
      ZEB_VM_NAMED_##t(ZEB_VM_DECLARE_NAMES, name##I, strided, strided)

/* One form of a function whose kernels take other parameters than its entries. */
#define ZEB_VM_DECLARE_WRAPPED(t, name, entry, kernel) \
  ZEB_VM_NAMED_##t(ZEB_VM_DECLARE_NAMES, name, entry, kernel)

/* Declares a function of a shape, such as ZEB_VM_UNARY, for two element types. */
#define ZEB_VM_REAL(shape, name) shape(s, float, name) shape(d, double, name)
#define ZEB_VM_COMPLEX(shape, name) shape(c, ComplexFloat, name) shape(z, ComplexDouble, name)

#endif
