// NET_SendPack and NET_SendBuf: pack building, spare recycling, acknowledgement and resend.
#include "machinelink/net_send_buf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

NET_SendPack::NET_SendPack(int capacity)
{
    // Capacity is clamped to 1 to 65535, with 16 for a non-positive request.
    const int32_t wanted = capacity > 0 ? std::min<int32_t>(capacity, UINT16_MAX) : 16;
    data_ = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(wanted)));
    // A failed malloc leaves capacity 0, so HasBuffer is false and CreatePack deletes the pack.
    capacity_ = data_ ? static_cast<uint16_t>(wanted) : 0;
}

NET_SendPack::~NET_SendPack() { std::free(data_); }

bool NET_SendPack::Reserve(int32_t n)
{
    if (n <= capacity_) return true;
    // Capacity is 16 bits wide, so no buffer grows beyond 65535 bytes.
    if (n > UINT16_MAX) return false;
    auto* grown = static_cast<uint8_t*>(std::realloc(data_, static_cast<size_t>(n)));
    // On a failed realloc the old buffer and capacity stay as they were.
    if (!grown) return false;
    data_ = grown;
    capacity_ = static_cast<uint16_t>(n);
    return true;
}

int NET_SendPack::Create(uint8_t sequence, uint16_t port, const uint8_t* payload, uint16_t size, uint8_t type)
{
    if (size == 0 || !payload) return -1;
    int32_t carried = size;
    // The header is written only after Reserve succeeds, so a failure leaves the pack as it was. A
    // 10-byte payload gives length 13 and returns 11.
    if (type <= 1) carried = std::min(carried, kPackDataMax);
    const int32_t length = carried + kPackHeaderBytes;
    // A pack longer than a UDP datagram could never be sent and would be resent for ever.
    if (length > kLargestDatagramBytes) return -1;
    if (!Reserve(length)) return -1;
    data_[0] = 'Q';
    data_[1] = sequence;
    data_[2] = type;
    std::memcpy(data_ + kPackHeaderBytes, payload, static_cast<size_t>(carried));
    port_ = port;
    sequence_ = sequence;
    type_ = type;
    length_ = static_cast<uint16_t>(length);
    return length - 2;
}

int NET_SendPack::Create(uint8_t sequence, uint16_t port, uint8_t type, uint8_t value)
{
    if (!Reserve(4)) return -1;
    data_[0] = 'Q';
    data_[1] = sequence;
    data_[2] = type;
    data_[3] = value;
    port_ = port;
    sequence_ = sequence;
    type_ = type;
    length_ = 4;
    return 1;
}

void NET_SendPack::ClearData()
{
    // Only a built pack has a header to keep; an empty one stays empty.
    if (length_ < kPackHeaderBytes || capacity_ <= kPackHeaderBytes) return;
    data_[kPackHeaderBytes] = ' ';
    length_ = kPackHeaderBytes;
}

void NET_SendPack::SetSequence(uint8_t sequence)
{
    sequence_ = sequence;
    // Byte 1 is patched only in a built pack; a spare just takes the number.
    if (length_ >= kPackHeaderBytes) data_[1] = sequence;
}

NET_SendBuf::NET_SendBuf()
{
    for (int i = 0; i < 4; ++i) {
        // 350 bytes is at least kSpareCapacity, so Retire keeps these packs as spares.
        auto* spare = new NET_SendPack(350);
        AddTail(spare);
    }
}

NET_SendBuf::~NET_SendBuf() { firstUnacked_ = nullptr; }

NET_SendPack* NET_SendBuf::TakeSpare()
{
    auto* head = static_cast<NET_SendPack*>(GetHead());
    // The list keeps its spares at the front, ahead of the unacknowledged packs. Retire empties
    // packs in place at the front of the unacknowledged part, Enqueue appends at the tail, and
    // GiveBack returns spares to the head.
    if (!head || head == firstUnacked_ || head->GetLength() != 0 || !head->HasBuffer()) return nullptr;
    OL_List::GoOut(head);
    return head;
}

void NET_SendBuf::GiveBack(NET_SendPack* pack, bool wasSpare)
{
    if (wasSpare) AddHead(pack);
    else delete pack;
}

NET_SendPack* NET_SendBuf::Enqueue(NET_SendPack* pack)
{
    // Create has already used the old number, so the increment moves on to the next pack's; it
    // wraps from 255 to 0.
    ++nextSequence_;
    AddTail(pack);
    if (!firstUnacked_) firstUnacked_ = pack;
    ++outstanding_;
    // Taking a pack re-arms NoteRefusal, so the next time the queue fills, it is reported again.
    refusalNoted_ = false;
    return pack;
}

NET_SendPack* NET_SendBuf::CreatePack(uint16_t port, const uint8_t* payload, int32_t size, uint8_t type)
{
    if (size <= 0 || !payload || outstanding_ >= kMostOutstanding) return nullptr;
    // Data packs carry at most 300 bytes whatever was offered; other packs must fit a datagram.
    if (type <= 1) size = std::min(size, kPackDataMax);
    if (size > kLargestDatagramBytes - kPackHeaderBytes) return nullptr;
    NET_SendPack* pack = TakeSpare();
    const bool wasSpare = pack != nullptr;
    if (!pack) {
        pack = new (std::nothrow) NET_SendPack(size + kPackHeaderBytes);
        if (!pack) return nullptr;
        if (!pack->HasBuffer()) {
            delete pack;
            return nullptr;
        }
    }
    // Size is at most 65504 here, so the cast to 16 bits keeps it.
    if (pack->Create(nextSequence_, port, payload, static_cast<uint16_t>(size), type) < 0) {
        GiveBack(pack, wasSpare);
        return nullptr;
    }
    return Enqueue(pack);
}

NET_SendPack* NET_SendBuf::CreatePack(uint16_t port, uint8_t type, uint8_t value)
{
    if (outstanding_ >= kMostOutstanding) return nullptr;
    NET_SendPack* pack = TakeSpare();
    const bool wasSpare = pack != nullptr;
    if (!pack) {
        pack = new (std::nothrow) NET_SendPack(10);
        if (!pack) return nullptr;
        if (!pack->HasBuffer()) {
            delete pack;
            return nullptr;
        }
    }
    if (pack->Create(nextSequence_, port, type, value) < 0) {
        GiveBack(pack, wasSpare);
        return nullptr;
    }
    return Enqueue(pack);
}

void NET_SendBuf::SendPack(NET_SendPack* pack, in_addr machine, int socketFd, int unused)
{
    SocketDatagramSender sender(socketFd);
    SendPack(pack, machine, sender, unused);
}

void NET_SendBuf::SendPack(NET_SendPack* pack, in_addr machine, DatagramSender& sender, int)
{
    // Empty packs, such as spares, are never sent.
    if (!pack || pack->GetLength() == 0) return;
    sender.SendTo(machine, pack->GetPort(), pack->GetData(), pack->GetLength());
    // Every send, resends included, restarts the threshold that ResendTimeout measures against.
    lastSendMs_ = MonotonicMs();
}

int NET_SendBuf::ResendTimeout(in_addr machine, int socketFd, int thresholdMs)
{
    SocketDatagramSender sender(socketFd);
    return ResendTimeout(machine, sender, thresholdMs);
}

int NET_SendBuf::ResendTimeout(in_addr machine, DatagramSender& sender, int thresholdMs)
{
    // The wait must strictly exceed the threshold: after a send at 1000 with 150, nothing goes out
    // at 1150, and everything goes out at 1151.
    if (MonotonicMs() - lastSendMs_ <= thresholdMs) return 0;
    int sent = 0;
    for (OL_Object* e = firstUnacked_; e; e = GetNext(e)) {
        SendPack(static_cast<NET_SendPack*>(e), machine, sender);
        ++sent;
    }
    return sent;
}

int NET_SendBuf::Resend(uint8_t, in_addr machine, int socketFd) { return ResendTimeout(machine, socketFd, kReplyResendMs); }

void NET_SendBuf::Retire(NET_SendPack* pack)
{
    // A large pack stays where it is as an empty spare. A small one, such as a 4-byte poll pack or
    // a short command, is unlinked and freed.
    if (pack->GetCapacity() >= kSpareCapacity) {
        pack->Clear();
    } else {
        OL_List::GoOut(pack);
        delete pack;
    }
}

int NET_SendBuf::DeleteDataToId(uint8_t expected)
{
    if (!firstUnacked_) return 0;
    const uint8_t first = firstUnacked_->GetSequence();
    // The window is counted modulo 256. With first 250 and next 3, the window is 9. Expected 1
    // gives reach 7 and releases 250 to 0. Expected 5 gives reach 11 and is ignored. Expected 250
    // releases nothing.
    const uint8_t window = static_cast<uint8_t>(nextSequence_ - first);
    const uint8_t reach = static_cast<uint8_t>(expected - first);
    if (reach > window) return 0;
    // When expected equals nextSequence_, the loop runs until no unacknowledged pack is left.
    while (firstUnacked_ && firstUnacked_->GetSequence() != expected) {
        NET_SendPack* done = firstUnacked_;
        firstUnacked_ = static_cast<NET_SendPack*>(GetNext(done));
        Retire(done);
        if (outstanding_ > 0) --outstanding_;
    }
    return 0;
}

void NET_SendBuf::DeleteAll()
{
    while (firstUnacked_) {
        NET_SendPack* done = firstUnacked_;
        firstUnacked_ = static_cast<NET_SendPack*>(GetNext(done));
        Retire(done);
    }
    // nextSequence_ is left untouched, so the next pack continues the old count.
    outstanding_ = 0;
}

int NET_SendBuf::SendCmd(int, uint8_t) { return 1; }

void NET_SendBuf::RestartAt(uint8_t sequence)
{
    // Packs in flight keep the numbers of the machine's old count otherwise: the machine would
    // take none of them, or stale ones under fresh numbers, and its acknowledgements would
    // release packs it never received. Renumbered, they keep the window consecutive.
    uint8_t next = sequence;
    // Three packs numbered 7, 8 and 9, restarted at 0, become 0, 1 and 2, and the next pack takes
    // 3.
    for (OL_Object* e = firstUnacked_; e; e = GetNext(e)) static_cast<NET_SendPack*>(e)->SetSequence(next++);
    nextSequence_ = next;
}

uint8_t NET_SendBuf::GetExpectedByMachine() const
{
    return firstUnacked_ ? firstUnacked_->GetSequence() : nextSequence_;
}

bool NET_SendBuf::HasUnacknowledgedType(uint8_t type) const
{
    for (OL_Object* e = firstUnacked_; e; e = GetNext(e))
        if (static_cast<NET_SendPack*>(e)->GetType() == type) return true;
    return false;
}

void NET_SendBuf::WithdrawUnacknowledged(const std::function<bool(const NET_SendPack&)>& chosen)
{
    // Withdrawn packs stay queued and are resent as bare headers until they are acknowledged.
    for (OL_Object* e = firstUnacked_; e; e = GetNext(e)) {
        auto* pack = static_cast<NET_SendPack*>(e);
        if (chosen(*pack)) pack->ClearData();
    }
}

bool NET_SendBuf::NoteRefusal()
{
    if (refusalNoted_) return false;
    refusalNoted_ = true;
    return true;
}
