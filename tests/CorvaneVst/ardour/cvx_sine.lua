ardour {
	["type"]    = "dsp",
	name        = "Corvane test sine",
	category    = "Utility",
	license     = "MIT",
	author      = "Corvane Trion tests",
	description = [[A 1 kHz sine at -12 dBFS on every channel, replacing the input]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local rate = 48000
local phase = 0

function dsp_init (r)
	rate = r
end

function dsp_run (ins, outs, n_samples)
	local a = 10 ^ (-12 / 20)
	local step = 1000 / rate
	local p = phase
	for c = 1, #outs do
		local buf = outs[c]:array()
		p = phase
		for s = 1, n_samples do
			buf[s] = a * math.sin (2 * math.pi * p)
			p = p + step
			if p >= 1 then p = p - 1 end
		end
	end
	phase = p
end
