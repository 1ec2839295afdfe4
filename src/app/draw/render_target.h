#pragma once
#include "app/draw/gl.h"

namespace app {

// An offscreen colour, depth and stencil buffer: for drawing below the window's resolution (stretched over
// it after), or with several samples a pixel (resolved into another framebuffer after) for smooth edges.
class RenderTarget {
public:
    ~RenderTarget() { Release(); }
    // Binds the target for drawing at `width` x `height` with `samples` a pixel (0: one, not multisampled),
    // (re)making it when either changed. False when the driver cannot make one (the default framebuffer is
    // bound then).
    bool Bind(int width, int height, int samples = 0) {
        if (width != width_ || height != height_ || samples != samples_) {
            Release();
            gl::GenFramebuffers(1, &fbo_);
            gl::GenRenderbuffers(2, buffers_);
            gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
            auto storage = [&](GLenum format) {
                if (samples > 0)
                    gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
                else
                    gl::RenderbufferStorage(GL_RENDERBUFFER, format, width, height);
            };
            gl::BindRenderbuffer(GL_RENDERBUFFER, buffers_[0]);
            storage(GL_RGBA8);
            gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers_[0]);
            gl::BindRenderbuffer(GL_RENDERBUFFER, buffers_[1]);
            storage(GL_DEPTH24_STENCIL8);
            gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                        buffers_[1]);
            gl::BindRenderbuffer(GL_RENDERBUFFER, 0);
            if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                Release();
                return false;
            }
            width_ = width;
            height_ = height;
            samples_ = samples;
        }
        gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
        return true;
    }
    unsigned framebuffer() const { return fbo_; }
    // Resolves the samples into `target` (0: the window's framebuffer) of the same size, and leaves it bound.
    void ResolveTo(unsigned target) {
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        gl::BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl::BindFramebuffer(GL_FRAMEBUFFER, target);
    }
    // Stretches what was drawn over the window's framebuffer, which stays bound. Nearest pixels: the frame
    // looks as a phone's screen at that resolution would, not smeared.
    void BlitToWindow(int width, int height) {
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl::BlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Needs the context still current.
    void Release() {
        if (fbo_) {
            gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
            gl::DeleteFramebuffers(1, &fbo_);
        }
        if (buffers_[0]) gl::DeleteRenderbuffers(2, buffers_);
        fbo_ = buffers_[0] = buffers_[1] = 0;
        width_ = height_ = samples_ = 0;
    }

private:
    unsigned fbo_ = 0;
    unsigned buffers_[2] = {0, 0};
    int width_ = 0, height_ = 0, samples_ = 0;
};

}  // namespace app
