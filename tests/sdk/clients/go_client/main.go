// A Go host (GOOS=windows, GOARCH=386 or amd64) that loads Taquil.dll with
// syscall.NewLazyDLL and builds each va_list itself: a pointer to slots of
// the pointer's size laid out as a C caller passes its arguments. Writes
// logs/client.log in its working directory; the exit code is the number of
// calls whose result was not the documented one.
package main

import (
	"math"
	"os"
	"runtime"
	"syscall"
	"unsafe"
)

var (
	dll               = syscall.NewLazyDLL("Taquil.dll")
	setPrintOptions   = dll.NewProc("TAQUIL_SetPrintOptions")
	setLogLevel       = dll.NewProc("TAQUIL_SetLogLevel")
	setChannelOption  = dll.NewProc("TAQUIL_SetChannelOption")
	logInfo           = dll.NewProc("TAQUIL_LogInfo")
	logWarn           = dll.NewProc("TAQUIL_LogWarn")
	channel           = text("go-client")
	sourceFile        = text("C:\\go\\src\\host\\main.go")
	textsKeptForCalls [][]byte
)

// text is a NUL-terminated copy of s that stays alive for the whole run.
func text(s string) *byte {
	b := append([]byte(s), 0)
	textsKeptForCalls = append(textsKeptForCalls, b)
	return &b[0]
}

// vaList lays out C arguments. On x86 a slot is 32 bits: one per int or
// pointer, two, low word first, per 64-bit integer or double. On x64 a
// slot is 64 bits and every argument takes one.
type vaList []uintptr

const slot64 = unsafe.Sizeof(uintptr(0)) == 8

func (v vaList) int32(i int32) vaList { return append(v, uintptr(i)) }
func (v vaList) str(s string) vaList  { return append(v, uintptr(unsafe.Pointer(text(s)))) }
func (v vaList) int64(i int64) vaList {
	if slot64 {
		return append(v, uintptr(i))
	}
	return append(v, uintptr(uint32(uint64(i))), uintptr(uint32(uint64(i)>>32)))
}
func (v vaList) float64(f float64) vaList { return v.int64(int64(math.Float64bits(f))) }

func logRecord(proc *syscall.LazyProc, line int, format string, args vaList) uintptr {
	if len(args) == 0 {
		args = vaList{0}
	}
	result, _, _ := proc.Call(uintptr(unsafe.Pointer(channel)), uintptr(unsafe.Pointer(sourceFile)),
		uintptr(line), uintptr(unsafe.Pointer(text(format))), uintptr(unsafe.Pointer(&args[0])))
	runtime.KeepAlive(args)
	return result
}

func main() {
	failures := 0
	calls := 0
	check := func(result uintptr, want uintptr) {
		calls++
		if result != want {
			failures++
			println("call", calls, "returned", result, "instead of", want)
		}
	}
	path := text("logs/client")
	r, _, _ := setPrintOptions.Call(uintptr(unsafe.Pointer(channel)), uintptr(unsafe.Pointer(path)), 0)
	check(r, 0)
	r, _, _ = setLogLevel.Call(uintptr(unsafe.Pointer(channel)), 4)
	check(r, 0)
	// Option 2, time stamps, at 1, local time; 4 is out of its range.
	r, _, _ = setChannelOption.Call(uintptr(unsafe.Pointer(channel)), 2, 1)
	check(r, 0)
	r, _, _ = setChannelOption.Call(0, 2, 4)
	check(r, 2)

	check(logRecord(logInfo, 1, "%s\n", vaList{}.str("preformatted by Go")), 0)
	check(logRecord(logInfo, 2, "int %d, string %s, unsigned %u\n",
		vaList{}.int32(-42).str("text").int32(7)), 0)
	check(logRecord(logWarn, 3, "64-bit %I64d, then %d\n",
		vaList{}.int64(-1234567890123).int32(5)), 0)
	var f float32 = 0.5
	check(logRecord(logWarn, 4, "double %.3f, float %.1f, then %s\n",
		vaList{}.float64(2.25).float64(float64(f)).str("end")), 0)
	check(logRecord(logInfo, 5, "no arguments\n", nil), 0)
	// A null name is refused with 1.
	r, _, _ = setLogLevel.Call(0, 4)
	check(r, 0)
	r, _, _ = logInfo.Call(0, 0, 0, 0, 0)
	check(r, 1)
	os.Exit(failures)
}
