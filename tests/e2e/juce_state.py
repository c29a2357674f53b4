"""The processor's saved state as JUCE stores it: an XML-in-binary block (magic,
length, text, NUL), written to settings files and LV2 states in JUCE's own base 64."""

import struct

def state_block(xml_text):
    """A processor state as the app stores it in "filterState": JUCE's XML-in-binary
    block (magic, length, text, NUL), base-64 encoded the way JUCE's MemoryBlock does."""
    text = xml_text.encode()
    block = struct.pack("<II", 0x21324356, len(text)) + text + b"\0"
    return juce_base64(block)


def juce_base64(data):
    """juce::MemoryBlock::toBase64Encoding: the size, a dot, then JUCE's own alphabet."""
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    bits = len(data) * 8
    out = [str(len(data)), "."]
    for i in range(0, bits, 6):
        value = 0
        for b in range(6):
            bit = i + b
            if bit < bits and data[bit // 8] & (1 << (bit % 8)):
                value |= 1 << b
        out.append(alphabet[value])
    return "".join(out)


def juce_base64_decode(text):
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    size, _, body = text.partition(".")
    data = bytearray(int(size))
    bit = 0
    for c in body:
        value = alphabet.index(c)
        for b in range(6):
            if bit < len(data) * 8 and value & (1 << b):
                data[bit // 8] |= 1 << (bit % 8)
            bit += 1
    return bytes(data)
