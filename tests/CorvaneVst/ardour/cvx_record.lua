ardour {
	["type"]    = "dsp",
	name        = "Corvane test recorder",
	category    = "Utility",
	license     = "MIT",
	author      = "Corvane Trion tests",
	description = [[Passes audio; once armed, keeps the largest magnitude of the first channel per 480-sample window for 200 windows from the first sample above 0.01: [1] 1 to arm, 2 while recording, 3 when done; [2..201] the windows]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local WINDOWS = 200
local WINDOW = 480
local at = 0

function dsp_init (r)
	self:shmem ():allocate (1 + WINDOWS)
	self:shmem ():clear ()
end

function dsp_run (ins, outs, n_samples)
	local shm = self:shmem ():to_float (0):array ()
	local x = ins[1]:array ()
	for s = 1, n_samples do
		if shm[1] == 1 and math.abs (x[s]) > 0.01 then
			shm[1] = 2
			at = 0
			for w = 2, WINDOWS + 1 do shm[w] = 0 end
		end
		if shm[1] == 2 then
			local w = 2 + math.floor (at / WINDOW)
			local v = math.abs (x[s])
			if v > shm[w] then shm[w] = v end
			at = at + 1
			if at >= WINDOWS * WINDOW then shm[1] = 3 end
		end
	end
	for c = 1, #outs do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
	end
end
