#ifndef TARVELO_HIDRAWINSTRUMENT_H
#define TARVELO_HIDRAWINSTRUMENT_H

// Transport: the simulated instrument as a kernel hidraw device, emulated by
// umockdev. A testbed holds the sysfs tree of the USB HID device 16c0:05df
// and its node /dev/hidraw0; an ioctl handler answers the hidraw requests
// the real hidapi library makes (report descriptor, raw info, feature
// reports) through an InstrumentLink.
//
// Only a process that runs with libumockdev-preload.so in LD_PRELOAD sees
// the testbed; creating one points UMOCKDEV_DIR at it, for this process and
// its children. The handler runs in a thread of the testbed.

#include "instrumentlink.h"

#include <memory>
#include <string>

class HidrawInstrument
{
public:
    static constexpr const char *devicePath = "/dev/hidraw0";
    // The device comes back as /dev/hidraw0 or, as after the kernel gave the
    // old number to nobody yet, /dev/hidraw1 (a second instrument: 2 or 3).
    static constexpr int nodeCount = 2;

    // Builds the testbed with the device plugged in.
    HidrawInstrument();
    // A second instrument, plugged in, in the testbed of `first`: on another
    // USB port, with the serial number TV0002 and the nodes /dev/hidraw2
    // and /dev/hidraw3 (the first has TV0001, /dev/hidraw0 and /dev/hidraw1).
    // `first` must outlive it.
    explicit HidrawInstrument(HidrawInstrument &first);
    ~HidrawInstrument();

    HidrawInstrument(const HidrawInstrument &) = delete;
    HidrawInstrument &operator=(const HidrawInstrument &) = delete;

    // False when the testbed could not be set up; error() says why.
    bool isReady() const;
    std::string error() const;
    // The testbed's root directory, the value of UMOCKDEV_DIR.
    std::string rootDirectory() const;

    // The instrument behind the device: faults, records, timing (a failed
    // transfer reaches the program as EPIPE).
    InstrumentLink &link();

    // The device leaves sysfs and /dev, and every file opened on it before
    // answers ENODEV from now on, as after a real unplug.
    void unplug();
    // The device comes back (a new device to anyone who opens it), as
    // /dev/hidraw<nodeNumber>.
    void plug(int nodeNumber = 0);
    bool isPlugged() const;
    // The node the device has (or last had): its first (0) or second (1).
    int nodeNumber() const;
    // That node's path, as hidapi lists it: /dev/hidraw0 for the first
    // instrument's first node.
    std::string path() const;
    std::string serial() const;

    // While on, the report descriptor queries fail (EIO), which makes
    // opening the device fail.
    void refuseDescriptor(bool on);

    // Files open on the device (opened and not yet closed).
    int openFiles() const;
    // Descriptor-size queries answered or refused: one per opening attempt
    // of the real library.
    int descriptorQueries() const;
    // Reads of input reports answered, on live and dead files.
    int reads() const;

    // True in a process that runs with the umockdev preload library.
    static bool inMockEnvironment();

    // The testbed and its handler (hidrawinstrument.cpp).
    struct Emulation;

private:
    std::unique_ptr<Emulation> emulation;
};

#endif // TARVELO_HIDRAWINSTRUMENT_H
