#include "cardAsyncLoad.h"

#include <new>
#include <system_error>

#include "Gloabel.h"
#include "log.h"
#include "memory.h"
#include "startup.h"
#include "texture.h"

namespace {

const char kTag[] = "TREM";
// The large picture, 280 by 400.
constexpr int kBigPictKind = 0;

void FreeRequest(CARDLOADREQ* req)
{
    delete req->pTexture;
    if (req->pImage) g_Memory.Free(req->pImage, kTag);
    g_Memory.Free(req, kTag);
}

// Keeps the card index, so that the screen takes the failure as that card's picture.
void DropPicture(CARDLOADREQ* req)
{
    delete req->pTexture;
    req->pTexture = nullptr;
    if (req->pImage) g_Memory.Free(req->pImage, kTag);
    req->pImage = nullptr;
}

// Waits for the next request; null once the loader quits, whatever is still waiting.
CARDLOADREQ* TakeRequest(CARDLOADINBOX& inbox)
{
    std::unique_lock<std::mutex> lock(inbox.mutex);
    inbox.wake.wait(lock, [&inbox] { return inbox.bQuit || !inbox.requests.empty(); });
    if (inbox.bQuit) return nullptr;
    CARDLOADREQ* req = inbox.requests.front();
    inbox.requests.pop_front();
    return req;
}

// The card whose picture the request's block now holds, with its size; null
// when the request has nothing to build or the picture cannot be read.
const CARDDATA* ReadPicture(const CARDLOADREQ* req, uint32_t* size)
{
    if (!req->pTexture) return nullptr;
    try {
        const CARDDATA* card = GlobalGetCardByIx(uint32_t(req->dwIx));
        if (!card) {
            DebugPrintf("dwIx : %d\n", req->dwIx);
            ORV_THROW("!pCard");
        }
        if (!CardReadPtr(card->pictSet, card->pictIx, req->pImage, size, kBigPictKind)) {
            DebugPrintf("pack : %d, img : %d\n", card->pictSet, card->pictIx);
            ORV_THROW("!CardReadPtr");
        }
        return card;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "CardAsyncLoadFunc", text);
        return nullptr;
    }
}

// Under the texture-list lock, so that a rebuild of every texture after the
// display is re-created never works on this one at the same time.
int BuildPicture(CARDLOADREQ* req, const CARDDATA* card, uint32_t size)
{
    try {
        if (!req->pTexture->Create(req->pImage, size, g_pCardAlphaImg0, StartupCardAlphaSize(kBigPictKind))) {
            DebugPrintf("dwIx : %d\n", req->dwIx);
            ORV_THROW("!Create");
        }
        DebugPrintf("%s : %d was created\n", card->name, req->dwIx);
        return 1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "CardAsyncLoadFunc", text);
        return 0;
    }
}

}  // namespace

void CardAsyncLoadFunc(CARDLOADSTART start)
{
    {
        std::lock_guard<std::mutex> lock(start.pInbox->mutex);
        start.pInbox->bStarted = true;
    }
    start.pInbox->wake.notify_all();
    // A card that fails comes back without a picture and the worker goes on:
    // one broken picture must not leave every later card blank.
    while (CARDLOADREQ* req = TakeRequest(*start.pInbox)) {
        uint32_t size = 0;
        const CARDDATA* card = ReadPicture(req, &size);
        CMclAutoLock lock(TexListSection());
        if (!card || !BuildPicture(req, card, size)) DropPicture(req);
        start.pQueue->push_back(req);
    }
    DebugPrintf("%s thread end normaly\n", "CardAsyncLoadFunc");
}

CCardAsyncLoad::CCardAsyncLoad()
{
    try {
        m_Thread = std::thread(CardAsyncLoadFunc, CARDLOADSTART{&m_Inbox, &m_Queue});
    } catch (const std::system_error&) {
        // Without a worker every request answers 0.
        DebugPrintf("%s:%s\n", "CCardAsyncLoad::CCardAsyncLoad", "!m_Thread");
        return;
    }
    std::unique_lock<std::mutex> lock(m_Inbox.mutex);
    m_Inbox.wake.wait(lock, [this] { return m_Inbox.bStarted; });
}

CCardAsyncLoad::~CCardAsyncLoad()
{
    StopThread();
    CMclAutoLock lock(TexListSection());
    for (CARDLOADREQ* req : m_Inbox.requests) FreeRequest(req);
    m_Inbox.requests.clear();
    ClearQueue();
    delete m_pTexture;
    m_pTexture = nullptr;
    if (m_pImage) g_Memory.Free(m_pImage, kTag);
    m_pImage = nullptr;
}

void CCardAsyncLoad::StopThread()
{
    if (!m_Thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_Inbox.mutex);
        m_Inbox.bQuit = true;
    }
    m_Inbox.wake.notify_all();
    m_Thread.join();
}

void CCardAsyncLoad::ClearQueue()
{
    CMclAutoLock lock(TexListSection());
    for (CARDLOADREQ* req : m_Queue) FreeRequest(req);
    m_Queue.clear();
}

int CCardAsyncLoad::LoadRequest(int32_t ix)
{
    try {
        if (m_iNextId - m_iTakenId > 1) {
            DebugPrintf("%s %d リクエストを無視\n", "CCardAsyncLoad::LoadRequest", ix);
            return 1;
        }
        if (!m_Thread.joinable()) ORV_THROW("!m_Thread");
        auto* req = static_cast<CARDLOADREQ*>(g_Memory.AllocBack(sizeof(CARDLOADREQ), kTag));
        if (!req) ORV_THROW("!req");
        *req = CARDLOADREQ{nullptr, nullptr, ix, m_iNextId};
        if (ix != -1) {
            CMclAutoLock lock(TexListSection());
            // A card or a picture that is not there goes to the worker
            // without a texture and comes back as that card's empty result.
            const CARDDATA* card = GlobalGetCardByIx(uint32_t(ix));
            const uint32_t size = card ? CardReadSize(card->pictSet, card->pictIx, kBigPictKind) : 0;
            req->pImage = size ? g_Memory.AllocBack(size, kTag) : nullptr;
            if (req->pImage) req->pTexture = new (std::nothrow) CCardTexture;
            if (!req->pTexture) DropPicture(req);
        }
        {
            std::lock_guard<std::mutex> lock(m_Inbox.mutex);
            m_Inbox.requests.push_back(req);
        }
        m_Inbox.wake.notify_all();
        m_iNextId++;
        return 1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "CCardAsyncLoad::LoadRequest", text);
        return 0;
    }
}

CCardTexture* CCardAsyncLoad::GetResult()
{
    CMclAutoLock lock(TexListSection());
    if (m_Queue.empty()) return m_pTexture;
    delete m_pTexture;
    if (m_pImage) g_Memory.Free(m_pImage, kTag);
    CARDLOADREQ* req = m_Queue.back();
    m_Queue.pop_back();
    m_pTexture = req->pTexture;
    m_pImage = req->pImage;
    m_iCurIx = req->dwIx;
    m_iCurId = req->nId;
    m_iTakenId = req->nId;
    g_Memory.Free(req, kTag);
    ClearQueue();
    return m_pTexture;
}
