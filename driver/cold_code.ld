/* The layout of the static program: the code and constants that a sheet run
 * never reaches go apart, after everything else of their segment.
 *
 * A static program's pages are its file's: when a run first touches one, the
 * kernel maps the pages around it too (64 KiB, aligned), so a run holds every
 * page near any that it touches. Code of the other commands spread among the
 * sheet's would be resident in every sheet run; kept together at the end, it
 * stays out but for the pages that share a window with the last of the rest.
 * (Starting it on a boundary of 64 KiB would keep those out too, but the
 * linker then gives it a segment of its own, and the two more mappings cost
 * a run more time than the pages.) The rooms are named by their folders and
 * files: the game archives, the BDF tools, the commands that read games or
 * BDF fonts, the terminal pictures, the PNG encoder and its deflate, the
 * chart and the text proof with their canvas and code pages.
 *
 * Given to GNU ld with -T, before its own script, whose placement of
 * everything else stays as it is (INSERT). The core library is a thin
 * archive, so its members are named by their paths (CMakeLists.txt).
 * tests/e2e/cold_code.sh checks that a sheet run maps no page of these
 * sections past the first 64 KiB. */

SECTIONS
{
  /* Whatever is shared between rooms stays with the rest: the standard
   * library's templates, of which the linker keeps one copy from whichever
   * file came first, and what runs before main. */
  .text.shared :
  {
    *libglymmer_core.a:*(.text._ZNSt* .text._ZNKSt* .text._ZSt* .text._ZN9__gnu_cxx* .text._ZNK9__gnu_cxx*)
    *libglymmer_core.a:*(.text.startup .text.startup.*)
  }
}
INSERT BEFORE .text;

SECTIONS
{
  .text.cold :
  {
    *libglymmer_core.a:*/archive/*(.text .text.*)
    *libglymmer_core.a:*/bdf/*(.text .text.*)
    *libglymmer_core.a:*/driver/bdf_*(.text .text.*)
    *libglymmer_core.a:*/driver/extract_*(.text .text.*)
    *libglymmer_core.a:*/driver/list_*(.text .text.*)
    *libglymmer_core.a:*/driver/game_*(.text .text.*)
    *libglymmer_core.a:*/convert/sci_font_write*(.text .text.*)
    *libglymmer_core.a:*/textgfx/png_*(.text .text.*)
    *libglymmer_core.a:*/textgfx/display/*_picture*(.text .text.*)
    *libglymmer_core.a:*/textgfx/display/pixel_*(.text .text.*)
    *libglymmer_core.a:*/textgfx/display/terminal*(.text .text.*)
    *libglymmer_core.a:*/textgfx/display/answer_*(.text .text.*)
    *libglymmer_core.a:*/textgfx/deflate_*(.text .text.*)
    *libglymmer_core.a:*/chart/*(.text .text.*)
    *libglymmer_core.a:*/proof/*(.text .text.*)
    *libglymmer_core.a:*/driver/picture_*(.text .text.*)
    *libglymmer_core.a:*/textgfx/canvas*(.text .text.*)
    *libglymmer_core.a:*/common/code_page*(.text .text.*)
    /* Of the C library and the C++ runtime, what only a failure, a wide or
     * floating-point conversion or a loaded library runs: character set
     * conversion, wide streams, floating-point printing and its arithmetic,
     * message catalogs (an error's text), loading shared objects, and
     * unwinding a thrown exception. */
    *libc.a:gconv*(.text .text.*)
    *libc.a:vfw*(.text .text.*)
    *libc.a:wfileops.o(.text .text.*)
    *libc.a:wgenops.o(.text .text.*)
    *libc.a:printf-parsewc.o(.text .text.*)
    *libc.a:printf_fp*(.text .text.*)
    *libc.a:mul*.o(.text .text.*)
    *libc.a:addmul_1.o(.text .text.*)
    *libc.a:submul_1.o(.text .text.*)
    *libc.a:dcigettext.o(.text .text.*)
    *libc.a:loadmsgcat.o(.text .text.*)
    *libc.a:plural*.o(.text .text.*)
    *libc.a:l10nflist.o(.text .text.*)
    *libc.a:localealias.o(.text .text.*)
    *libc.a:finddomain.o(.text .text.*)
    *libc.a:explodename.o(.text .text.*)
    *libc.a:dl-open.o(.text .text.*)
    *libc.a:dl-close.o(.text .text.*)
    *libc.a:dl-deps.o(.text .text.*)
    *libc.a:dl-trampoline.o(.text .text.*)
    *libc.a:dl-profile.o(.text .text.*)
    *libc.a:dl-version.o(.text .text.*)
    *libc.a:dl-cache.o(.text .text.*)
    *libc.a:dl-libc.o(.text .text.*)
    *libc.a:dl-sort-maps.o(.text .text.*)
    *libc.a:dl-runtime.o(.text .text.*)
    *libc.a:dl-sym.o(.text .text.*)
    *libc.a:dl-addr*.o(.text .text.*)
    *libc.a:dl-init.o(.text .text.*)
    *libgcc_eh.a:unwind-dw2.o(.text .text.*)
    *libgcc_eh.a:unwind-c.o(.text .text.*)
    *libstdc++.a:eh_personality.o(.text .text.*)
    *libstdc++.a:eh_throw.o(.text .text.*)
    *libstdc++.a:eh_catch.o(.text .text.*)
  }
}
INSERT AFTER .fini;

SECTIONS
{
  .rodata.cold :
  {
    *libglymmer_core.a:*/archive/*(.rodata .rodata.*)
    *libglymmer_core.a:*/bdf/*(.rodata .rodata.*)
    *libglymmer_core.a:*/driver/bdf_*(.rodata .rodata.*)
    *libglymmer_core.a:*/driver/extract_*(.rodata .rodata.*)
    *libglymmer_core.a:*/driver/list_*(.rodata .rodata.*)
    *libglymmer_core.a:*/driver/game_*(.rodata .rodata.*)
    *libglymmer_core.a:*/convert/sci_font_write*(.rodata .rodata.*)
    *libglymmer_core.a:*/textgfx/png_*(.rodata .rodata.*)
    *libglymmer_core.a:*/textgfx/display/*_picture*(.rodata .rodata.*)
    *libglymmer_core.a:*/textgfx/display/pixel_*(.rodata .rodata.*)
    *libglymmer_core.a:*/textgfx/display/terminal*(.rodata .rodata.*)
    *libglymmer_core.a:*/textgfx/display/answer_*(.rodata .rodata.*)
    *libglymmer_core.a:*/textgfx/deflate_*(.rodata .rodata.*)
    *libglymmer_core.a:*/chart/*(.rodata .rodata.*)
    *libglymmer_core.a:*/proof/*(.rodata .rodata.*)
    *libglymmer_core.a:*/driver/picture_*(.rodata .rodata.*)
    *libglymmer_core.a:*/textgfx/canvas*(.rodata .rodata.*)
    *libglymmer_core.a:*/common/code_page*(.rodata .rodata.*)
  }
}
INSERT AFTER .gcc_except_table;

/* The frame comes straight after the small variables, so that its top rows,
 * which every sheet draws into, share the last page of theirs. */
SECTIONS
{
  .bss.frame (NOLOAD) :
  {
    *libglymmer_core.a:*(.bss.*display_memoryE)
  }
}
INSERT AFTER .bss;

/* Their variables too: the rooms' variables share pages with the sheet's
 * own, and a page that one of these holds no more than partly still takes a
 * whole page wherever the sheet touches the rest. */
SECTIONS
{
  .bss.cold :
  {
    *libglymmer_core.a:*/archive/*(.bss .bss.*)
    *libglymmer_core.a:*/bdf/*(.bss .bss.*)
    *libglymmer_core.a:*/driver/bdf_*(.bss .bss.*)
    *libglymmer_core.a:*/driver/extract_*(.bss .bss.*)
    *libglymmer_core.a:*/driver/list_*(.bss .bss.*)
    *libglymmer_core.a:*/driver/game_*(.bss .bss.*)
    *libglymmer_core.a:*/textgfx/png_*(.bss .bss.*)
    *libglymmer_core.a:*/textgfx/display/*_picture*(.bss .bss.*)
    *libglymmer_core.a:*/textgfx/display/terminal*(.bss .bss.*)
    *libglymmer_core.a:*/textgfx/display/answer_*(.bss .bss.*)
    *libglymmer_core.a:*/textgfx/deflate_*(.bss .bss.*)
    *libglymmer_core.a:*/chart/*(.bss .bss.*)
    *libglymmer_core.a:*/proof/*(.bss .bss.*)
    *libglymmer_core.a:*/driver/picture_*(.bss .bss.*)
    *libglymmer_core.a:*/textgfx/canvas*(.bss .bss.*)
    *libglymmer_core.a:*/common/code_page*(.bss .bss.*)
  }
}
INSERT AFTER .bss.frame;

/* The large buffers last of all: the font file as read and the window
 * program's path. Among the small variables they would spread those
 * over more pages than the variables fill, and every page a run touches costs
 * it a fault and a fresh page; of the buffers a run touches only what it
 * writes. The C library's table of thread keys goes with them, as nothing
 * here creates a key. */
SECTIONS
{
  .bss.large (NOLOAD) :
  {
    *libglymmer_core.a:*(.bss.*sci_bytesE)
    *libglymmer_window_program_file.a:*(.bss.*window_program_pathE)
    *libc.a:pthread_keys.o(.bss .bss.*)
  }
}
INSERT AFTER .bss.cold;
