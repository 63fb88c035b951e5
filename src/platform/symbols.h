// Exports that C++ cannot define, as assembler text. All arguments are string literals.
#pragma once

#ifndef _WIN32
#define ZEB_ASM_EXPORT_CODE(name) ".globl " name "\n.type " name ", @function\n"
#define ZEB_ASM_EXPORT_DATA(name, size) \
  ".globl " name "\n.type " name ", @object\n.size " name ", " size "\n"
#else
#define ZEB_ASM_EXPORT(name, kind) \
  ".globl " name "\n.section .drectve\n.ascii \" -export:" name kind "\"\n.text\n"
#define ZEB_ASM_EXPORT_CODE(name) ZEB_ASM_EXPORT(name, "")
#define ZEB_ASM_EXPORT_DATA(name, size) ZEB_ASM_EXPORT(name, ",data")
#endif

// Exports `size` bytes of an object under a name of their own.
#define ZEB_EXPORT_VIEW(name, address, size) \
  asm(".set " name ", " address "\n" ZEB_ASM_EXPORT_DATA(name, size))

// Exports a function that jumps through the pointer at an address, whatever its arguments are.
#define ZEB_EXPORT_JUMP(name, address) \
  asm(".text\n.p2align 3\n" ZEB_ASM_EXPORT_CODE(name) name ": jmp *" address "(%rip)\n")

// Exports a second name for a function of this file.
#define ZEB_EXPORT_ALIAS(name, function) \
  asm(".set " name ", " function "\n" ZEB_ASM_EXPORT_CODE(name))
